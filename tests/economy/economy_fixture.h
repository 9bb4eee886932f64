#pragma once
// A game object with the game state, interface and input on it, in a fresh engine with a
// fixed seed.
#include "../support/game_fixture.h"
#include "aquarium/school_child.h"
#include "aquarium/school_controller.h"
#include "economy/fish_behaviour.h"
#include "platform/log.h"
#include "platform/physics.h"

#include <string>

namespace aq::test {

class EconomyTest : public GameTest {
protected:
    EconomyTest() : GameTest(4242, "Location") {}

    // The game object, woken as a scene would wake it; `step` runs its first frame.
    GameManager* MakeGame(bool step = true, int startMoney = 100) {
        SceneObject* o = SceneObject::Create("Game");
        o->SetActive(false);
        GameManager* g = AddManagers(*o).gm;
        g->_money = startMoney;
        SceneObject* spawn = SceneObject::Create("SpawnPoint");
        spawn->transform().setPosition(Vector3(1.f, 4.f, -2.f));
        g->point = &spawn->transform();
        g->llGround = 1 << kGround;
        o->SetActive(true);
        if (step) engine.Step(kFrame);
        return g;
    }

    InterfaceManager* Bar(GameManager* g) const { return g->gameObject().GetComponent<InterfaceManager>(); }

    SceneObject* MakeGround(int layer = kGround) {
        SceneObject* o = SceneObject::Create("Ground");
        o->layer = layer;
        o->AddComponent<GroundCollider>();
        return o;
    }

    // A live plant (or decoration) registered with the game state at creation.
    AquaObject* Plant(int addMoney = 0, int addFood = 0, float moneyPrem = 0.f, float foodPrem = 0.f) {
        SceneObject* o = SceneObject::Create("Plant");
        o->SetActive(false);
        auto* a = o->AddComponent<AquaObject>();
        a->setTitle("Plant");
        a->addMoney = addMoney;
        a->addFood = addFood;
        a->addMoneyPrem = moneyPrem;
        a->addFoodPrem = foodPrem;
        o->SetActive(true);
        return a;
    }

    // A live fish outside any school; its title is its own.
    FishBehaviour* Fish(const std::string& title = "Guppy", int level = 0, int hunger = 100,
                        int addMoney = 0) {
        SceneObject* o = SceneObject::Create(title);
        o->SetActive(false);
        auto* f = o->AddComponent<FishBehaviour>();
        f->setTitle(title);
        f->hunger = hunger;
        f->addMoney = addMoney;
        o->SetActive(true);
        f->level = level;
        return f;
    }
};

} // namespace aq::test
