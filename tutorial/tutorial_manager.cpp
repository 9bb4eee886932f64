/*
 * Drives the tutorial as a chain of callbacks: a Show method puts up one step, and the handler it
 * passes on ends that step and calls the next Show. `step` counts the larger phases: 0 and 2 lead
 * through buying and feeding the first and second fish, 1 and 3 wait until that fish is fed, and 4
 * covers everything after that. The waits have no handler, so Update polls the tank to leave them.
 * `current_` holds the awaited handler, and both Update and Back compare it to learn which step is
 * showing.
 */
#include "tutorial/tutorial_manager.h"

#include "economy/aqua_object.h"
#include "economy/game_manager.h"
#include "interface/interface_manager.h"
#include "persistence/save_load_manager.h"
#include "platform/engine.h"
#include "platform/format.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace aq {

// ---- frame hooks ----------------------------------------------------------------------------

void TutorialManager::Start() {
    if (HighlightOverlay* o = Overlay()) {
        o->defaultOptions = optionsSO;
        o->defaultOptions.dismissOnClick = false;
    }
    // Leaving here keeps `current_` null and `step` at 0, so Update's tutorial checks do nothing
    // and Back returns false.
    if (Settings::GetInt("Tutorial", 0) != 0) return;
    SaveLoadManager* save = Engine::current().FindObjectOfType<SaveLoadManager>();
    if (!save) {
        Log::Warning("TutorialManager: no save component in the scene; nothing to clear");
        ShowShop();
        return;
    }
    // Clearing waits until the start-up load has looked at the server's copy: a returning
    // player on a new device opens their progress and is not taken through the tutorial again.
    Ref<TutorialManager> self = this;
    // The callback can run after either component is gone, so it holds both through Ref and tests
    // them again before use.
    Ref<SaveLoadManager> saveRef = save;
    save->AtStartUpSaveKnown([self, saveRef] {
        TutorialManager* t = self.get();
        SaveLoadManager* s = saveRef.get();
        if (!t || !s) return;
        if (s->openedServerCopy()) {
            Log::Info(
                "TutorialManager: this device opened the player's progress from the server; no tutorial");
            Settings::SetInt("Tutorial", 1);
            return;
        }
        // The data is cleared before the first step shows, because BoughtFish and FedAt read the
        // tank by position and an earlier fish would count as the tutorial's own.
        s->ClearData();
        t->ShowShop();
    });
}

void TutorialManager::Update() {
    // A refused purchase (not enough money) still moves on to the steps of the fish it would
    // have bought, whose selection never opened: the shop step comes back, saying why, with the
    // shop and its refusal closed (the dark area would cover them), so the player can buy once
    // they can afford it.
    if ((current_ == &TutorialManager::HungryClick || current_ == &TutorialManager::HangryClick) &&
        !BoughtFish()) {
        if (HighlightOverlay* o = overlay.get()) {
            // Without the dark area's action: that would lead on to the feeding step.
            o->Dismiss(false);
            o->defaultOptions.dismissOnClick = false;
            o->defaultOptions.dismissAction = nullptr;
        }
        // The hungry step has no attached button and the eat step has one; this call serves both,
        // since detaching is skipped when `attachedTo_` is null.
        EndButtonStep();
        if (InterfaceManager* im = InterfaceManager::_single.get()) im->CloseAllWin(true);
        // `step` is unchanged, so a refusal at 2 returns to the second fish's shop hint, not to
        // the first.
        ShowShop();
        if (HighlightOverlay* o = overlay.get()) o->ShowText(Localization::GetText(notEnoughText));
    }
    // A fed fish counts only in its own wait. HangryClick must have raised `step` to 1 first, so
    // feeding during an earlier step is noticed once the wait begins.
    if (step == 1 && FedAt(0)) {
        step = 2;
        ShowShop();
    }
    if (step == 3 && FedAt(1)) {
        step = 4;
        ShowMirrage();
    }
    if (bannerLeft_ > 0.f) {
        bannerLeft_ -= Time::deltaTime();
        if (bannerLeft_ <= 0.f)
            if (SceneObject* b = doneBanner.get()) b->SetActive(false);
    }
}

void TutorialManager::LateUpdate() {
    UpdateFedCue();
}

// Runs after Update, so in the frame where a wait ends `step` is already 2 or 4 and the label is
// hidden at once.
void TutorialManager::UpdateFedCue() {
    Text* cue = fedCue.get();
    if (!cue) return;
    const AquaObject* a = nullptr;
    if (GameManager* gm = GameManager::_single.get()) {
        const size_t index = step == 1 ? 0 : 1;
        if ((step == 1 || step == 3) && gm->aquas.size() > index) a = gm->aquas[index].get();
    }
    cue->gameObject().SetActive(a != nullptr);
    if (!a) return;
    // Hunger counts down from `hungerStart`, and a value below zero is held at full. With a start
    // of 10, hunger 3 shows 7 of 10, and hunger -2 shows 10 of 10, not 12.
    const int fed = a->hunger < 0 ? a->hungerStart : a->hungerStart - a->hunger;
    cue->text = Format(Localization::GetText(fedText), fed, a->hungerStart);
}

// Phase 0 needs at least one fish in the tank and phase 2 at least two. With one fish, the answer
// is true at step 0 and false at step 2.
bool TutorialManager::BoughtFish() const {
    GameManager* gm = GameManager::_single.get();
    return gm && gm->aquas.size() > (step <= 0 ? 0u : 1u);
}

bool TutorialManager::FedAt(size_t index) {
    GameManager* gm = GameManager::_single.get();
    if (!gm || gm->aquas.size() <= index) return false;
    const AquaObject* a = gm->aquas[index].get();
    return a && a->hunger <= 0;
}

// ---- steps ----------------------------------------------------------------------------------

void TutorialManager::ShowShop() {
    // The shop step is shown in phases 0, 2 and 4, each with its own hint.
    const std::string& key = step <= 0 ? shopText : step > 3 ? shopGrassText : shop2Text;
    ButtonStep(buttonShopUI, key, buttonShop.get(), &TutorialManager::ShopClick);
}

void TutorialManager::ShowBuyFish() {
    ButtonStep(buyFishUI, buyFishText, FirstBuyButton(fishContent, "fish"), &TutorialManager::BuyFishClick);
}

void TutorialManager::ShowHungry() {
    DarkAreaStep(hungryUI, hungerText, &TutorialManager::HungryClick);
}

void TutorialManager::ShowEat() {
    ButtonStep(eatUI, step <= 0 ? eatText : eat2Text, buttonEat.get(), &TutorialManager::HangryClick);
}

void TutorialManager::ShowMirrage() {
    ButtonStep(mirrageUI, mirrageText, buttonMirrage.get(), &TutorialManager::MirrageClick);
}

void TutorialManager::ShowGrass() {
    DarkAreaStep(grassResUI, grassResText, &TutorialManager::GrassResClick);
    // The highlighted button is disabled so that a press on it cannot run its action; the step
    // ends through the dark area, and GrassResClick enables the button again.
    if (Button* b = grassResButton.get()) b->interactable = false;
}

void TutorialManager::ShowOpenBuyGrass() {
    ButtonStep(openBuyGrassUI, "", buttonShopOpenGrass.get(), &TutorialManager::OpenBuyGrassClick);
}

void TutorialManager::ShowBuyGrass() {
    ButtonStep(buyFishUI, buyGrassText, FirstBuyButton(grassContent, "plant"),
               &TutorialManager::BuyGrassClick);
}

void TutorialManager::ShowBack() {
    ButtonStep(backResUI, backText, buttonBack.get(), &TutorialManager::BackClick);
}

// ---- handlers -------------------------------------------------------------------------------

void TutorialManager::ShopClick() {
    EndButtonStep();
    // Phases 0 and 2 go on to a fish, phase 4 to the plant.
    if (step < 4)
        ShowBuyFish();
    else
        ShowOpenBuyGrass();
}

void TutorialManager::BuyFishClick() {
    EndButtonStep();
    // The hunger explanation is given for the first fish only; the second goes straight to
    // feeding.
    if (step <= 0)
        ShowHungry();
    else
        ShowEat();
}

void TutorialManager::HungryClick() {
    EndDarkAreaStep();
    ShowEat();
}

void TutorialManager::HangryClick() {
    EndButtonStep();
    // Turns 0 into 1 or 2 into 3, which starts a wait. `current_` is already null here, so
    // Update's refused-purchase check no longer applies.
    step = step + 1;
}

void TutorialManager::MirrageClick() {
    EndButtonStep();
    ShowGrass();
}

void TutorialManager::GrassResClick() {
    if (Button* b = grassResButton.get()) b->interactable = true;
    EndDarkAreaStep();
    ShowShop();
}

void TutorialManager::OpenBuyGrassClick() {
    EndButtonStep();
    ShowBuyGrass();
}

void TutorialManager::BuyGrassClick() {
    EndButtonStep();
    ShowBack();
}

void TutorialManager::BackClick() {
    EndButtonStep();
    Settings::SetInt("Tutorial", 1);
    Settings::Save();
    finished_ = true;
    if (SceneObject* b = doneBanner.get()) {
        b->SetActive(true);
        bannerLeft_ = bannerSeconds;
    }
}

// ---- the back press -------------------------------------------------------------------------

bool TutorialManager::Back() {
    // `current_` is null during the waits, which lets the game's own back run there.
    if (finished_ || !current_) return false;
    const bool inShop = current_ == &TutorialManager::BuyFishClick ||
                        current_ == &TutorialManager::OpenBuyGrassClick ||
                        current_ == &TutorialManager::BuyGrassClick;
    if (inShop) {
        // The shop closes, and with it the awaited button: its step would wait for a press
        // that cannot come. The shop button leads on again.
        EndButtonStep();
        if (InterfaceManager* im = InterfaceManager::_single.get()) im->CloseAllWin(true);
        // The phase is kept, so leaving the plant purchase at step 4 leads back to it through
        // ShopClick.
        ShowShop();
    } else if (current_ == &TutorialManager::BackClick) {
        if (Button* b = attachedTo_.get()) b->Press();
    }
    // Anything else the back would close (the selection with its feed and merge buttons) is
    // what the step shows: it stays.
    return true;
}

// ---- helpers --------------------------------------------------------------------------------

HighlightOverlay* TutorialManager::Overlay() {
    if (!overlay) overlay = Engine::current().FindObjectOfType<HighlightOverlay>();
    if (!overlay) Log::Error("TutorialManager: no highlight overlay in the scene");
    return overlay.get();
}

// A missing area is only logged; the hint still appears and the step can still be completed.
void TutorialManager::Spotlight(const Ref<RectTransform>& area, const std::string& key) {
    HighlightOverlay* o = Overlay();
    if (!o) return;
    if (const RectTransform* rt = area.get())
        o->Show(*rt);
    else
        Log::Error("TutorialManager: a step's area is not set");
    // A key the table lacks reads as an empty hint (the localisation logs it).
    o->ShowText(key.empty() ? std::string() : Localization::GetText(key));
}

// Only one button and listener id are remembered, so the previous step must have been ended before
// this is called; otherwise its listener could no longer be removed.
void TutorialManager::ButtonStep(const Ref<RectTransform>& area, const std::string& key, Button* on,
                                 Handler handler) {
    current_ = handler;
    Spotlight(area, key);
    if (!on) {
        Log::Error("TutorialManager: the button of this step is missing; the tutorial cannot go on");
        return;
    }
    Ref<TutorialManager> self = this;
    attachedTo_ = on;
    // The id lets EndButtonStep remove just this listener and leave the button's others in place.
    attachedId_ = on->onClick.AddListener([self, handler] {
        if (TutorialManager* t = self.get()) (t->*handler)();
    });
}

void TutorialManager::DarkAreaStep(const Ref<RectTransform>& area, const std::string& key, Handler handler) {
    HighlightOverlay* o = Overlay();
    if (!o) return;
    current_ = handler;
    Ref<TutorialManager> self = this;
    // The defaults are set before Spotlight, because Show is given only the area and takes its
    // behaviour from them.
    o->defaultOptions.dismissOnClick = true;
    o->defaultOptions.dismissAction = [self, handler] {
        if (TutorialManager* t = self.get()) (t->*handler)();
    };
    Spotlight(area, key);
}

// Handlers call this before showing the next step. In the reverse order it would dismiss the new
// spotlight and detach the new button.
void TutorialManager::EndButtonStep() {
    if (HighlightOverlay* o = overlay.get()) o->Dismiss(true);
    if (Button* b = attachedTo_.get()) b->onClick.RemoveListener(attachedId_);
    attachedTo_ = nullptr;
    attachedId_ = 0;
    current_ = nullptr;
}

void TutorialManager::EndDarkAreaStep() {
    current_ = nullptr;
    HighlightOverlay* o = overlay.get();
    if (!o) return;
    o->Dismiss(true);
    // Restored so that a press on the dark area cannot skip a following button step.
    o->defaultOptions.dismissOnClick = false;
    o->defaultOptions.dismissAction = nullptr;
}

// Looks only inside the container's first child, so the order of shop items decides which one the
// tutorial offers. The button is found by its object name, so renaming it in the scene breaks the
// lookup. A null result makes ButtonStep log an error and attach nothing.
Button* TutorialManager::FirstBuyButton(const Ref<Transform>& content, const char* which) const {
    const Transform* c = content.get();
    if (!c || c->childCount() == 0) {
        Log::Error(std::string("TutorialManager: the shop has no ") + which + " item");
        return nullptr;
    }
    Transform* b = FindDeep(*c->GetChild(0), kBuyButtonName);
    return b ? b->gameObject().GetComponent<Button>() : nullptr;
}

} // namespace aq
