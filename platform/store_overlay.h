#pragma once
// What the player sees of a stand-in purchase: a payment sheet over a dimmed screen with the
// product, its picture, its price, the payment's progress and a cancel button, shown while a
// purchase is on screen. A widget tree like any other, so every backend draws it and the
// automation driver reaches its button; headless it behaves the same.
#include "platform/scene.h"
#include "platform/ui.h"

namespace aq {

class PurchaseOverlay : public Component {
    AQ_COMPONENT(PurchaseOverlay)
public:
    Ref<SceneObject> panel; // covers the screen, so nothing behind it takes a press meanwhile
    Ref<Image> icon;
    Ref<Text> product;
    Ref<Text> price;
    Ref<Image> progress; // fills as the payment goes on

    // The sheet's cancel button: the purchase is cancelled at the next frame.
    static void CancelPressed();

protected:
    void Start() override { Refresh(); }
    // After the frame's routines and the purchases' poll, so the sheet shows this frame's state.
    void LateUpdate() override { Refresh(); }

private:
    void Refresh();
};

// Builds the overlay as a canvas of its own (above the rewarded video's) in the active scene,
// screen-sized, starting hidden.
PurchaseOverlay* BuildPurchaseOverlay(Vector2 screen);

} // namespace aq
