#pragma once
// The first-run tutorial: a fixed sequence of spotlighted interface elements with hints, from
// opening the shop to going back after buying a plant. Each button step attaches a handler to
// the real button (its own action still runs) and moves on when it is pressed; two steps move
// on at a press on the dark area; two waits between them check every frame whether a fish has
// been fed fully. The stored "Tutorial" becomes 1 at the last step only; until then every start
// clears the saved progress and begins again.
//
// Sections: fields · steps · handlers · frame hooks · helpers
#include "platform/highlight.h"
#include "platform/scene.h"
#include "platform/ui.h"

#include <string>

namespace aq {

class TutorialManager : public Component {
    AQ_COMPONENT(TutorialManager)
public:
    // ---- fields (set in the scene)
    HighlightOptions optionsSO; // the overlay settings the tutorial starts from
    std::string shopText = "TutShop";
    std::string shop2Text = "TutShop2";
    std::string shopGrassText = "TutShopGrass";
    std::string buyFishText = "TutBuyFish";
    std::string hungerText = "TutHunger";
    std::string eatText = "TutEat";
    std::string eat2Text = "TutEat2";
    std::string mirrageText = "TutMirrage";
    std::string grassResText = "TutGrass";
    std::string buyGrassText = "TutBuyGrass";
    std::string backText = "TutBack";
    std::string notEnoughText = "TutNotEnough"; // the shop step again, after a refused purchase
    Ref<RectTransform> buttonShopUI, buyFishUI, hungryUI, eatUI, mirrageUI, grassResUI, backResUI,
        openBuyGrassUI;
    Ref<Button> buttonShop, buttonEat, buttonMirrage, buttonBack, buttonShopOpenGrass;
    Ref<Button> grassResButton;
    Ref<Transform> fishContent, grassContent;
    int step = 0;
    // Shown for `bannerSeconds` when the last step is done, so the end is plain to see.
    Ref<SceneObject> doneBanner;
    float bannerSeconds = 4.f;
    // While a wait lasts, how far the awaited fish is fed ("TutFed": fed, full need); the
    // label's object is hidden otherwise.
    Ref<Text> fedCue;
    std::string fedText = "TutFed";
    // The platform's overlay; found among the scene objects when unset.
    Ref<HighlightOverlay> overlay;

    static inline const std::string kBuyButtonName = "Button - Gradient With Shadow - Blue";

    // ---- steps
    void ShowShop();
    void ShowBuyFish();
    void ShowHungry();
    void ShowEat();
    void ShowMirrage();
    void ShowGrass();
    void ShowOpenBuyGrass();
    void ShowBuyGrass();
    void ShowBack();

    // ---- handlers
    void ShopClick();
    void BuyFishClick();
    void HungryClick();
    void HangryClick();
    void MirrageClick();
    void GrassResClick();
    void OpenBuyGrassClick();
    void BuyGrassClick();
    void BackClick();

    // A back press (the interface's back handler, wired with the scene): while a step shows,
    // the tutorial takes it, so that the back closes nothing the step needs. In a step inside
    // the shop it closes the shop and goes back to the shop step; in the last step it is the
    // back button's press. In the waits and after the end the game's own back runs (false).
    bool Back();

    // The button whose press the current step waits for (null in the waits, the dark-area
    // steps and after the end).
    Button* awaitedButton() const { return attachedTo_.get(); }
    bool finished() const { return finished_; }

protected:
    // ---- frame hooks
    void Start() override;
    void Update() override;
    // After the frame's feeding, so the cue shows what the bar shows.
    void LateUpdate() override;

private:
    using Handler = void (TutorialManager::*)();
    HighlightOverlay* Overlay();
    // Spotlight over `area` with the default options and the hint of `key`; `on` gets `handler`.
    void ButtonStep(const Ref<RectTransform>& area, const std::string& key, Button* on, Handler handler);
    // Dark-area step: a press on the dark area runs `handler`.
    void DarkAreaStep(const Ref<RectTransform>& area, const std::string& key, Handler handler);
    // What every button handler does first: dismiss with the action, detach from the button.
    void EndButtonStep();
    // What every dark-area handler does first: dismiss (already hidden: nothing), plain defaults.
    void EndDarkAreaStep();
    void Spotlight(const Ref<RectTransform>& area, const std::string& key);
    // The first item's buy button in a shop container.
    Button* FirstBuyButton(const Ref<Transform>& content, const char* which) const;
    static bool FedAt(size_t index);
    // The fish of this pass (the first, then the second) is in the tank.
    bool BoughtFish() const;
    void UpdateFedCue();

    Handler current_ = nullptr; // the handler of the step showing; null in the waits
    Ref<Button> attachedTo_;
    int attachedId_ = 0;
    bool finished_ = false;
    float bannerLeft_ = 0.f;
};

} // namespace aq
