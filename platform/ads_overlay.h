#pragma once
// What the player sees of a stand-in rewarded video: a full-screen panel with a short clip (a
// fish crossing the screen), what the video grants, its progress, the seconds left and a skip
// button, shown while a video is on screen. A widget tree like any other, so every
// backend draws it and the automation driver reaches its button; headless it behaves the same.
#include "platform/scene.h"
#include "platform/ui.h"

namespace aq {

class RewardedVideoOverlay : public Component {
    AQ_COMPONENT(RewardedVideoOverlay)
public:
    Ref<SceneObject> panel;  // covers the screen, so nothing behind it takes a press meanwhile
    Ref<Text> countdown;     // whole seconds left
    Ref<Image> rewardIcon;   // the picture of what the video grants
    Ref<Text> reward;        // what the video grants
    Ref<Image> progress;     // fills as the video plays
    Ref<RectTransform> clip; // the clip's fish, crossing the screen as the video plays
    float clipWidth = 0.f;

    // The panel's skip button: the video ends at the next frame, not watched.
    static void SkipPressed();

protected:
    void Start() override { Refresh(); }
    // After the frame's routines and the videos' poll, so the panel shows this frame's state.
    void LateUpdate() override { Refresh(); }

private:
    void Refresh();
};

// Builds the overlay as a canvas of its own (drawn above `sortingOrder` 0 canvases) in the
// active scene, screen-sized, starting hidden.
RewardedVideoOverlay* BuildRewardedVideoOverlay(Vector2 screen);

} // namespace aq
