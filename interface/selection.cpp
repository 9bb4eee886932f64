// The selection panel: the selected block, the merge area for fish, the improvement area for
// plants, and the small blocks the aquarium list reuses for its tiles.
#include "economy/fish_behaviour.h"
#include "economy/game_manager.h"
#include "interface/input_manager.h"
#include "interface/interface_manager.h"
#include "interface/widget_lookup.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/render.h"
#include "platform/saturate.h"

#include <cmath>

namespace aq {

using namespace ui;

namespace {
// Switches the Sin flag of a block's Animator; RefreshSelection uses it to mark which block needs
// the next action. An unset Animator is skipped.
void SetSin(const Ref<Animator>& a, bool on) {
    if (Animator* m = a.get()) m->SetBool("Sin", on);
}
} // namespace

// Stores the new selection, opens its panels and looks for a merge partner. It opens only the
// merge area; the improvement area for plants comes with RefreshSelection. A null aqua leaves the
// selection panel open, refreshes the texts and skips the partner, feed button and camera.
void InterfaceManager::SelectAqua(AquaObject* aqua) {
    selectNow = aqua;
    GameManager* gm = managerGM ? managerGM.get() : GameManager::_single.get();
    selectNow2 = gm ? static_cast<AquaObject*>(gm->FindSelect2(aqua)) : nullptr;
    Show(selectWindow, true);
    Show(selectButtWindow, true);
    const bool rotatable = aqua && !aqua->isKinemtic;
    for (const auto& b : buttsRot) Show(b, rotatable);
    if (InputManager* in = managerIn.get()) in->CamActive(false);
    Show(upgradeWindows, false);
    Show(upgradeGrassWindows, false);
    if (!aqua) {
        TextUpdate();
        return;
    }
    if (AquaObject* partner = selectNow2.get()) {
        Show(upgradeWindows, true);
        if (Animator* u = upgSelect.get()) DrawUpgradePreview(u->gameObject(), *aqua);
        if (Animator* s = select2.get()) SelectDoItem(s->gameObject(), *partner, nullptr);
    }
    if (SceneObject* eat = eatButt.get()) {
        eat->SetActive(true);
        // The number is a twentieth of the full need, rounded down by integer division: a need of
        // 250 shows 12.
        SetText(eat->transform(), "Text (Inc)", Format("{0}", aqua->hungerStart / 20));
        Show(eat->transform(), "Food", aqua->isFish());
        Show(eat->transform(), "Money", !aqua->isFish());
    }
    if (auto* fish = dynamic_cast<FishBehaviour*>(aqua))
        if (InputManager* in = managerIn.get()) in->SetCam(&fish->transform(), false, fish->distForCam);
    TextUpdate();
}

void InterfaceManager::RefreshSelection() {
    AquaObject* sel = selectNow.get();
    if (!sel) {
        Show(upgradeWindows, false);
        Show(upgradeGrassWindows, false);
        return;
    }
    if (Animator* m = selectMotor.get()) SelectDo(m->transform(), *sel, false, 0);
    if (sel->isFish() && sel->upgradeble) {
        Show(upgradeGrassWindows, false);
        SetSin(selectMotor, sel->hunger > 0);
        AquaObject* partner = selectNow2.get();
        if (!partner) {
            Show(upgradeWindows, false);
            return;
        }
        Show(upgradeWindows, true);
        if (Animator* s = select2.get()) {
            s->gameObject().SetActive(true);
            SelectDoItem(s->gameObject(), *partner, nullptr);
        }
        if (Animator* u = upgSelect.get()) DrawUpgradePreview(u->gameObject(), *sel);
        // Exactly one of the three blocks has Sin on. A hungry selection marks itself; once it is
        // fed, a hungry partner is marked; when both are at zero or below, the result block is
        // marked because the merge is possible.
        SetSin(select2, partner->hunger > 0 && sel->hunger <= 0);
        SetSin(upgSelect, partner->hunger <= 0 && sel->hunger <= 0);
        return;
    }
    // Reached by everything that is not an upgradeble fish, so a merge area left from an earlier
    // selection has to be closed.
    Show(upgradeWindows, false);
    SetSin(selectMotor, sel->hunger > 0);
    if (sel->upgradeble) {
        if (Animator* g = upgGrassSelect.get()) DrawUpgradePreview(g->gameObject(), *sel);
        Show(upgradeGrassWindows, true);
        SetSin(upgGrassSelect, sel->hunger <= 0);
    } else {
        Show(upgradeGrassWindows, false);
    }
}

// The next level as the upgrade will make it: fish double their yields when merged.
void InterfaceManager::DrawUpgradePreview(SceneObject& block, AquaObject& o) {
    const float m = o.isFish() ? 2.f : 1.f;
    // The need is passed as both hungerStart and hunger, so the preview bar starts empty. With
    // kofUpg 1.5 and addMoney 10, a fish shows 1.5 * 10 * 2 = 30 and a plant 15. SaturatedInt
    // handles products too large for an int, where a plain cast would be undefined.
    const int need = SaturatedInt(o.kofHunger * static_cast<float>(o.hungerStart));
    const int food = SaturatedInt(o.kofUpg * static_cast<float>(o.addFood) * m);
    const int money = SaturatedInt(o.kofUpg * static_cast<float>(o.addMoney) * m);
    SelectDoItem(block, o.sprite, need, need, food, money, o.kofUpg * o.addFoodPrem * m,
                 o.kofUpg * o.addMoneyPrem * m, o.level + 1, nullptr);
}

void InterfaceManager::SelectDo(Transform& selectTr, AquaObject& aqua, bool one, int lvlOff) {
    SelectDo(selectTr, aqua.title(), aqua.level, aqua.sprite, aqua.addMoney, aqua.addFood, aqua.addFoodPrem,
             aqua.addMoneyPrem, aqua.isFish(), aqua.hungerStart, aqua.hunger, aqua.kofHunger, aqua.kofUpg,
             one, lvlOff);
}

// Money comes before food in the integer amounts here, while SelectDoItem takes food first. Both
// are plain ints, so the compiler will not notice a swap.
void InterfaceManager::SelectDo(Transform& selectTr, const std::string& title, int lvl, const Sprite& sprite,
                                int addMoney, int addFood, float addFoodKof, float addMoneyKof, bool fish,
                                int hungerStart, int hunger, float kofHunger, float kofUpg, bool one,
                                int lvlOff) {
    // Growth over lvlOff levels: at 0 the factor is 1, and at 1 with kofUpg 1.5 it is 3 for a fish
    // and 1.5 for a plant, as in DrawUpgradePreview.
    const float a = std::pow(fish ? 2.f * kofUpg : kofUpg, static_cast<float>(lvlOff));
    SetText(selectTr, "Text (Name)", Localization::NameText(title));
    Transform* bar = Child(selectTr, "Progress Bar");
    if (bar) {
        Show(*bar, "IconGrass", fish);
        Show(*bar, "IconMoney", !fish);
    }
    SetText(selectTr, "Text (Lvl)", Format("{0} {1}", lvl + lvlOff + 1, GetTranslate("level")));

    std::string income;
    const float foodKof = a * addFoodKof;
    const float moneyKof = a * addMoneyKof;
    // Premium shares replace the flat amounts: if either share is non-zero, addFood and addMoney
    // are not shown at all. A share of 0.25 reads +25%.
    if (foodKof != 0.f || moneyKof != 0.f) {
        if (foodKof != 0.f) income += Format("{0}+{1}%  ", foodName, foodKof * 100.f);
        if (moneyKof != 0.f) income += Format("{0}+{1}%", moneyName, moneyKof * 100.f);
    } else {
        const int food = static_cast<int>(a * static_cast<float>(addFood));
        const int money = static_cast<int>(a * static_cast<float>(addMoney));
        const std::string perSecond = Localization::TextOr("Persecond", "/s");
        if (food != 0) income += Format("{0}+{1}{2}  ", foodName, food, perSecond);
        if (money != 0) income += Format("{0}+{1}{2}", moneyName, money, perSecond);
    }
    SetText(selectTr, "Text (Income)", income);
    if (Image* icon = ChildComponent<Image>(selectTr, "Icon")) icon->sprite = sprite;
    if (!bar) return;
    if (one) bar->gameObject().SetActive(true);

    const int c =
        static_cast<int>(std::pow(kofHunger, static_cast<float>(lvlOff)) * static_cast<float>(hungerStart));
    // hunger counts down to the fed state: with a need of 100 and hunger 30, 70 is eaten and the
    // bar stands at 0.7. A negative hunger shows 0.
    const int e = hunger < 0 ? 0 : c - hunger;
    if (Image* fill = ChildComponent<Image>(*bar, "Loading Bar"))
        fill->fillAmount = static_cast<float>(e) / static_cast<float>(c);
    SetText(*bar, "Text (ProcL)", Format("{0}", e));
    SetText(*bar, "Text (ProcR)", Format("{0}", c));
}

void InterfaceManager::SelectDoItem(SceneObject& ngo, AquaObject& aqua, std::function<void()> action) {
    SelectDoItem(ngo, aqua.sprite, aqua.hungerStart, aqua.hunger, aqua.addFood, aqua.addMoney,
                 aqua.addFoodPrem, aqua.addMoneyPrem, aqua.level, std::move(action));
}

void InterfaceManager::SelectDoItem(SceneObject& ngo, const Sprite& sprite, int hungerStart, int hunger,
                                    int addFood, int addMoney, float addFoodKof, float addMoneyKof, int level,
                                    std::function<void()> action) {
    Transform& root = ngo.transform();
    if (Image* icon = ChildComponent<Image>(root, "Icon")) icon->sprite = sprite;
    // hungerStart must not be zero, since the division would then give no usable share for the bar
    // and the gradients.
    const float t = static_cast<float>(hungerStart - hunger) / static_cast<float>(hungerStart);
    Transform* bar = nullptr;
    if (Transform* pb = Child(root, "ProgressBar")) bar = Child(*pb, "Bar");
    if (bar) {
        if (Image* fill = bar->gameObject().GetComponent<Image>()) fill->fillAmount = t;
        if (GradientEffect* g = bar->gameObject().GetComponent<GradientEffect>()) {
            g->color1 = colBar1.Evaluate(t);
            g->color2 = colBar2.Evaluate(t);
        }
    }
    // A block has one income line, so food and money are added together, or their premium shares
    // if either is non-zero.
    if (addFoodKof == 0.f && addMoneyKof == 0.f)
        SetText(root, "Text",
                Format("+{0}{1}", SaturatedAdd(addFood, addMoney), Localization::TextOr("Persecond", "/s")));
    else
        SetText(root, "Text", Format("+{0}%", (addFoodKof + addMoneyKof) * 100.f));
    SetText(root, "Text (level)", Format("{0} {1}", level + 1, GetTranslate("level")));
    // The listener is added on top of existing ones, so an action should be passed once per block.
    // The panels redrawn again and again pass nullptr and gain no extra handlers.
    if (action)
        if (Button* back = ChildComponent<Button>(root, "Back")) back->onClick.AddListener(std::move(action));
}

// Needs a fully fed selection, and for fish a fully fed fish as partner; otherwise it returns
// without a change. In a merge the partner is destroyed and the selected object is the one
// upgraded.
void InterfaceManager::UpgradeFish() {
    AquaObject* sel = selectNow.get();
    if (!sel || sel->hunger > 0) return;
    if (sel->isFish()) {
        AquaObject* partner = selectNow2.get();
        if (!partner || !partner->isFish() || partner->hunger > 0) return;
        Destroy(&partner->gameObject());
    }
    sel->Upgrade();
    // Gold for a merge, green for a plant's improvement.
    Sparkle(sel->transform().position(),
            sel->isFish() ? Color{1.f, 0.85f, 0.3f, 1.f} : Color{0.5f, 1.f, 0.45f, 1.f},
            sel->isFish() ? 1.3f : 1.6f);
    Notif(Localization::GetText("Upgrade"),
          Format(Localization::GetText("Upgradedone"), Localization::NameText(sel->title()), sel->level + 1),
          false);
    // Selects the same object again, so that the next partner, the feed number and the previews
    // are worked out from its new values.
    SelectAqua(sel);
}

void InterfaceManager::Select2Select() {
    AquaObject* sel = selectNow.get();
    AquaObject* partner = selectNow2.get();
    if (!sel || !partner) return;
    if (InputManager* in = managerIn.get()) in->SetSelect(partner, partner->isFish());
}

void InterfaceManager::ClickRot(float angle) {
    if (AquaObject* sel = selectNow.get()) sel->transform().Rotate(Vector3(0.f, angle, 0.f), Space::Self);
}

void InterfaceManager::Unselect() {
    Show(selectWindow, false);
    Show(selectButtWindow, false);
    Show(eatButt, false);
    // The merge and improvement areas belong to the selection: left open, they would stay
    // over the shop or the map until the next refresh.
    Show(upgradeWindows, false);
    Show(upgradeGrassWindows, false);
    // selectNow2 is left as it is; RefreshSelection, UpgradeFish and Select2Select all return on
    // an empty selectNow before they use it.
    selectNow = nullptr;
    if (InputManager* in = managerIn.get()) in->SetCam(nullptr, true, 1.5f);
}

} // namespace aq
