/*
 * Shows the state of the rewarded video layer and passes skip presses back to it. The builder
 * creates the widgets and hands the component its panel and countdown; from then on Refresh reads
 * the engine's Advertisement instance and holds no video state of its own.
 */
#include "platform/ads_overlay.h"

#include "platform/ads.h"
#include "platform/engine.h"

#include <cmath>
#include <string>

namespace aq {

void RewardedVideoOverlay::SkipPressed() {
    Engine::current().ads().Skip();
}

void RewardedVideoOverlay::Refresh() {
    const Advertisement& ads = Engine::current().ads();
    const bool on = ads.showing();
    // SetActive is called only when the state changes, not on every frame.
    if (SceneObject* p = panel.get(); p && p->activeSelf() != on) p->SetActive(on);
    // Rounded up, so 4.2 seconds shows 5 and 0 appears only once no time is left.
    if (Text* t = countdown.get(); t && on)
        t->text = std::to_string(static_cast<int>(std::ceil(ads.remaining())));
}

RewardedVideoOverlay* BuildRewardedVideoOverlay(Vector2 screen) {
    // At the origin like the interface's canvas, so its children sit at screen positions.
    SceneObject* root = CreateWidget("AdOverlay", nullptr, {0.f, 0.f}, screen);
    root->AddComponent<Canvas>()->sortingOrder = 100;
    SceneObject* panel = CreateWidget("Video", &root->transform(), screen * 0.5f, screen);
    Image* dark = panel->AddComponent<Image>();
    dark->sprite = MakeSprite("ui/panel"); // the desktop build draws no image without a skin
    dark->color = Color{0.f, 0.f, 0.f, 0.9f};
    SceneObject* count = CreateWidget("Text (Countdown)", &panel->transform(), {0.f, 40.f}, {300.f, 120.f});
    Text* countText = count->AddComponent<Text>();
    countText->fontSize = 96;
    // Placed 70 in from the panel's edge on both axes: (570, 290) on a 1280 by 720 screen.
    SceneObject* skip = CreateWidget("ButtonSkip", &panel->transform(),
                                     {screen.x * 0.5f - 70.f, screen.y * 0.5f - 70.f}, {96.f, 96.f});
    skip->AddComponent<Image>()->sprite = MakeSprite("ui/button-red");
    Button* b = skip->AddComponent<Button>();
    CreateWidget("Text", &skip->transform(), {0.f, 0.f}, {80.f, 80.f})
        ->AddComponent<Text>()
        ->text.assign(1, 'X');
    b->onClick.AddListener(&RewardedVideoOverlay::SkipPressed);
    // Only the panel is hidden; the root carries the component that has to switch it on again.
    panel->SetActive(false);
    RewardedVideoOverlay* o = root->AddComponent<RewardedVideoOverlay>();
    o->panel = panel;
    o->countdown = countText;
    return o;
}

} // namespace aq
