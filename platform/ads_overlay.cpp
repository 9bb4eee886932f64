/*
 * Builds the widget tree for the rewarded video and keeps it in step with the advertising layer.
 * The builder creates the widgets once, hidden, and hands references to the overlay component.
 * Refresh then copies the state of the video on screen into them: visibility, countdown, reward,
 * progress and the fish's position. Control flows back only through the skip button, which marks
 * the running video and leaves the hiding to a later Refresh.
 */
#include "platform/ads_overlay.h"

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/localization.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace aq {

void RewardedVideoOverlay::SkipPressed() {
    Engine::current().ads().Skip();
}

void RewardedVideoOverlay::Refresh() {
    const Advertisement& ads = Engine::current().ads();
    const bool on = ads.showing();
    if (SceneObject* p = panel.get(); p && p->activeSelf() != on) p->SetActive(on);
    if (!on) return;
    // Rounded up, so 4.2 seconds left reads 5 and the last second reads 1, not 0.
    if (Text* t = countdown.get()) t->text = std::to_string(static_cast<int>(std::ceil(ads.remaining())));
    const RewardPreview& what = ads.preview();
    // The sprite is made again only when the icon's name changes, not on every frame a video is
    // showing.
    if (Image* i = rewardIcon.get()) {
        if (what.icon.empty())
            i->sprite = Sprite{};
        else if (!i->sprite || i->sprite->name != what.icon)
            i->sprite = MakeSprite(what.icon);
    }
    if (Text* t = reward.get()) t->text = what.caption;
    // The played share of the full length: with 2 of 5 seconds left, 1 - 0.4 = 0.6. A length of
    // zero counts as finished, which avoids a division by zero.
    const float done =
        ads.videoSeconds > 0.f ? std::clamp(1.f - ads.remaining() / ads.videoSeconds, 0.f, 1.f) : 1.f;
    if (Image* bar = progress.get()) bar->fillAmount = done;
    if (RectTransform* fish = clip.get()) {
        // Left to right across the clip, bobbing as it swims.
        const float t = static_cast<float>(Engine::current().unscaledTime());
        // `done` from 0 to 1 moves the fish from -0.4 to 0.4 of the clip's width, so for a width
        // of 620 it goes from -248 to 248.
        fish->setAnchoredPosition({(done - 0.5f) * clipWidth * 0.8f, std::sin(t * 3.f) * 12.f});
    }
}

RewardedVideoOverlay* BuildRewardedVideoOverlay(Vector2 screen) {
    // At the origin like the interface's canvas, so its children sit at screen positions.
    SceneObject* root = CreateWidget("AdOverlay", nullptr, {0.f, 0.f}, screen);
    root->AddComponent<Canvas>()->sortingOrder = 100;
    SceneObject* panel = CreateWidget("Video", &root->transform(), screen * 0.5f, screen);
    Image* dark = panel->AddComponent<Image>();
    dark->sprite = MakeSprite("ui/panel"); // the desktop build draws no image without a skin
    dark->color = Color{0.f, 0.f, 0.f, 0.9f};
    Transform& p = panel->transform();
    // The clip: a lit frame with a fish swimming across it.
    const Vector2 clipSize{std::min(screen.x - 60.f, 620.f), std::min(screen.y * 0.35f, 360.f)};
    // The rows are offsets from the panel's centre, with y growing upward. On a 1080 x 1920 screen
    // the clip is 620 x 360 and centred at 230.4, its lower edge is at 50.4, and the bar sits at
    // 30.4.
    const float clipY = screen.y * 0.12f;
    SceneObject* frame = CreateWidget("Clip", &p, {0.f, clipY}, clipSize);
    Image* water = frame->AddComponent<Image>();
    water->sprite = MakeSprite("ui/tile");
    water->color = Color{0.55f, 0.85f, 1.f, 1.f};
    SceneObject* fish =
        CreateWidget("Icon (Clip)", &frame->transform(), {0.f, 0.f}, {clipSize.y * 0.5f, clipSize.y * 0.5f});
    fish->AddComponent<Image>()->sprite = MakeSprite("icon/fish");
    SceneObject* title =
        CreateWidget("Text (Title)", &p, {0.f, clipY + clipSize.y * 0.5f + 40.f}, {clipSize.x, 48.f});
    Text* titleText = title->AddComponent<Text>();
    titleText->fontSize = 30;
    titleText->text = Localization::GetText("RewardVideo");
    const float belowClip = clipY - clipSize.y * 0.5f;
    const Vector2 barSize{clipSize.x, 14.f};
    CreateWidget("ProgressBack", &p, {0.f, belowClip - 20.f}, barSize)->AddComponent<Image>()->sprite =
        MakeSprite("ui/bar-back");
    Image* bar = CreateWidget("Progress", &p, {0.f, belowClip - 20.f}, barSize)->AddComponent<Image>();
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.f;
    Image* rewardIcon =
        CreateWidget("Icon (Reward)", &p, {-clipSize.x * 0.5f + 40.f, belowClip - 80.f}, {64.f, 64.f})
            ->AddComponent<Image>();
    Text* rewardText = CreateWidget("Text (Reward)", &p, {30.f, belowClip - 80.f}, {clipSize.x - 100.f, 56.f})
                           ->AddComponent<Text>();
    rewardText->fontSize = 30;
    SceneObject* count = CreateWidget("Text (Countdown)", &p, {0.f, belowClip - 170.f}, {300.f, 110.f});
    Text* countText = count->AddComponent<Text>();
    countText->fontSize = 80;
    // Centred 70 units in from the panel's right and top edges.
    SceneObject* skip = CreateWidget("ButtonSkip", &panel->transform(),
                                     {screen.x * 0.5f - 70.f, screen.y * 0.5f - 70.f}, {96.f, 96.f});
    skip->AddComponent<Image>()->sprite = MakeSprite("ui/button-red");
    Button* b = skip->AddComponent<Button>();
    CreateWidget("Text", &skip->transform(), {0.f, 0.f}, {80.f, 80.f})
        ->AddComponent<Text>()
        ->text.assign(1, 'X');
    // A static function, so the listener holds no pointer to the overlay.
    b->onClick.AddListener(&RewardedVideoOverlay::SkipPressed);
    panel->SetActive(false);
    // The component sits on the root, not on the panel it hides, so hiding the panel does not
    // deactivate the object whose Refresh must show it again.
    RewardedVideoOverlay* o = root->AddComponent<RewardedVideoOverlay>();
    o->panel = panel;
    o->countdown = countText;
    o->rewardIcon = rewardIcon;
    o->reward = rewardText;
    o->progress = bar;
    o->clip = fish->GetComponent<RectTransform>();
    o->clipWidth = clipSize.x;
    return o;
}

} // namespace aq
