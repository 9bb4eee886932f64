/*
 * Builds the scene that the interface tests run in and gives them helpers to find, read and press
 * its widgets. Templates meant for the shop are made first and passed to Build in a GameSetup;
 * Build then wires the managers, the widget tree and the shop lists and runs one frame. Widget,
 * shop and dialog helpers work only after Build, because gm, im, in, school and canvas are null
 * until then. Spawn adds live objects directly, while Buy goes through the shop's own buttons.
 */
#pragma once
// A game scene with the game state, interface and input on one object, a school, a ground
// and a spawn point, and the interface widget tree the game uses. Tests read and press the
// widgets by name, as a player sees them.
#include "../support/game_fixture.h"
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "economy/fish_behaviour.h"
#include "interface/buy_fish.h"
#include "interface/interface_scene.h"
#include "platform/format.h"
#include "platform/input.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace aq::test {

// A chain such as GameSetup().Money(10) yields a reference to a temporary. It lives until the full
// expression ends, so Build can read it for its whole run, but a reference kept longer would
// dangle.
struct GameSetup {
    std::vector<AquaObject*> fish;   // shop list of fish templates
    std::vector<AquaObject*> plants; // shop list of other templates
    int money = 1000;
    int food = 1000;
    int almaze = 100;
    int maxFish = 30;
    TipeLocations kind = TipeLocations::River;
    bool ground = true;

    // The comma operator does the assignment first and then yields *this, which is what lets the
    // calls be chained.
    GameSetup& Fish(std::vector<AquaObject*> v) { return fish = std::move(v), *this; }
    GameSetup& Plants(std::vector<AquaObject*> v) { return plants = std::move(v), *this; }
    GameSetup& Money(int v) { return money = v, *this; }
    GameSetup& Food(int v) { return food = v, *this; }
    GameSetup& Almaze(int v) { return almaze = v, *this; }
    GameSetup& MaxFish(int v) { return maxFish = v, *this; }
    GameSetup& Kind(TipeLocations v) { return kind = v, *this; }
    GameSetup& Ground(bool v) { return ground = v, *this; }
};

class InterfaceTest : public GameTest {
protected:
    InterfaceTest() : GameTest(777, "Game") {}

    // ---- templates (before Build)
    AquaObject* FishTemplate(const std::string& title, int id, int price = 100, float kofPrice = 0.1f) {
        SceneObject* t = CreateTemplate(title);
        auto* f = t->AddComponent<FishBehaviour>();
        // A fish gets its title through its SchoolChild component, whereas a plant has it set on
        // the object itself.
        t->AddComponent<SchoolChild>()->title = title;
        f->id = id;
        f->price = price;
        f->kofPrice = kofPrice;
        f->tipeLocations = {TipeLocations::River, TipeLocations::Sea};
        return f;
    }
    AquaObject* PlantTemplate(const std::string& title, int id, int price = 100, float kofPrice = 0.1f) {
        SceneObject* t = CreateTemplate(title);
        auto* a = t->AddComponent<AquaObject>();
        a->setTitle(title);
        a->id = id;
        a->price = price;
        a->kofPrice = kofPrice;
        a->tipeLocations = {TipeLocations::River, TipeLocations::Sea};
        return a;
    }

    // The game scene, woken as a loaded scene is, then its first frame.
    void Build(const GameSetup& s = {}) {
        // Everything is assigned inside the callback, so fields set after AddComponent, such as
        // the balances and the shop lists, are in place before the first frame runs below.
        engine.BuildInScene(*scene, [&] {
            SceneObject* schoolObj = SceneObject::Create("School");
            school = schoolObj->AddComponent<SchoolController>();
            // Tests count the fish they spawn themselves, so the school is given none of its own.
            school->_childAmount = 0;
            if (s.ground) {
                SceneObject* g = SceneObject::Create("Ground");
                g->layer = kGround;
                g->AddComponent<GroundCollider>();
            }
            SceneObject* spawn = SceneObject::Create("SpawnPoint");
            spawn->transform().setPosition(Vector3(0.f, 3.f, 0.f));

            SceneObject* game = SceneObject::Create("Game");
            const Managers m = AddManagers(*game);
            gm = m.gm;
            im = m.im;
            in = m.in;
            gm->_money = s.money;
            gm->_food = s.food;
            gm->_almaze = s.almaze;
            gm->maxFish = s.maxFish;
            gm->point = &spawn->transform();
            // The ground object stores a layer number, but this field is a bit mask: layer 3, for
            // example, would be 1 << 3 = 8.
            gm->llGround = 1 << kGround;
            gm->tipeLocations = {s.kind};
            gm->locN = 0;
            canvas = BuildInterfaceWidgets(*im);
            for (AquaObject* t : s.fish) im->buyAquasFish.emplace_back(t);
            for (AquaObject* t : s.plants) im->buyAquasGrass.emplace_back(t);
        });
        engine.Step(kFrame);
    }

    // A live object made from a template, outside the shop.
    AquaObject* Spawn(AquaObject* tmpl) {
        AquaObject* a = Instantiate(*tmpl);
        // The link back to the template is set by hand here, since no purchase takes place.
        a->pref = tmpl;
        return a;
    }

    // ---- widgets
    Transform* Find(std::string_view name, Transform* under = nullptr) const {
        // A null under means the whole canvas, so a failed lookup passed on as under widens the
        // search instead of ending it. Names such as "Text" occur in several blocks and need the
        // right parent.
        return FindDeep(under ? *under : canvas->transform(), name);
    }
    // Null means either that no widget has the name or that it lacks a T component.
    template <class T> T* Get(std::string_view name, Transform* under = nullptr) const {
        Transform* t = Find(name, under);
        return t ? t->gameObject().GetComponent<T>() : nullptr;
    }
    std::string TextOf(std::string_view name, Transform* under = nullptr) const {
        Text* t = Get<Text>(name, under);
        // A missing widget gives a readable string such as "<missing Text (Food)>", so a
        // comparison fails with the name in its message rather than on a null pointer.
        return t ? t->text : "<missing " + std::string(name) + ">";
    }
    bool Shown(std::string_view name, Transform* under = nullptr) const {
        Transform* t = Find(name, under);
        // The whole parent chain counts, so an active widget inside a hidden window is not shown.
        // An unknown name also gives false.
        return t && t->gameObject().activeInHierarchy();
    }
    // Presses a button or toggle as a click does (nothing when hidden or not interactable).
    bool Press(std::string_view name, Transform* under = nullptr) {
        Selectable* b = Get<Selectable>(name, under);
        if (!b || !b->IsInteractable()) return false;
        b->Press();
        return true;
    }

    // ---- shop
    BuyFish* Item(AquaObject* tmpl) const {
        // Uses find rather than operator[], which would insert an empty entry for a template that
        // is not on sale.
        auto it = im->buysDic.find(tmpl);
        return it == im->buysDic.end() ? nullptr : it->second.get();
    }
    // Opens the shop and presses the item's buy button.
    bool Buy(AquaObject* tmpl) {
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns bool.
        EXPECT_TRUE(Press("ButtonShop"));
        BuyFish* b = Item(tmpl);
        if (!b || !b->butt->IsInteractable()) return false;
        b->butt->Press();
        return true;
    }
    // The template must be on sale: a null Item is dereferenced here.
    std::string PriceOf(AquaObject* tmpl) const { return Item(tmpl)->priceTmp->text; }

    // ---- dialogs
    SceneObject* Popup() const { return im->popupOpener->currentPopup.get(); }
    Transform* PopupTr() const { return Popup() ? &Popup()->transform() : nullptr; }

    GameManager* gm = nullptr;
    InterfaceManager* im = nullptr;
    InputManager* in = nullptr;
    SchoolController* school = nullptr;
    SceneObject* canvas = nullptr;
};

} // namespace aq::test
