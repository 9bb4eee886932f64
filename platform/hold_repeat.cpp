#include "platform/hold_repeat.h"

#include "platform/input.h"
#include "platform/time.h"

namespace aq {

void HoldRepeat::Update() {
    Button* button = gameObject().GetComponent<Button>();
    // One finger, or the mouse when no finger is down; a second finger is a gesture, not a hold.
    bool down = false, began = false;
    Vector2 at{0.f};
    const auto& touches = Input::touches();
    if (touches.size() == 1) {
        const Touch& t = touches.front();
        down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        began = t.phase == TouchPhase::Began;
        at = t.position;
    } else if (touches.empty()) {
        down = Input::GetMouseButton(0);
        began = down && !mouseWasDown_;
        at = Input::mousePosition();
    }
    mouseWasDown_ = touches.empty() && Input::GetMouseButton(0);
    const bool over = button && button->IsInteractable() && EventSystem::SelectableAt(at) == button;
    if (!down || !over) {
        holding_ = false;
        return;
    }
    if (began) {
        holding_ = true;
        heldFor_ = 0.f;
        next_ = delay;
        return;
    }
    if (!holding_) return; // the press began elsewhere and slid on
    heldFor_ += Time::deltaTime();
    for (int n = 0; heldFor_ >= next_ && n < mostPerFrame; ++n) {
        next_ += interval;
        button->onClick.Invoke();
        if (!button->IsInteractable()) break;
    }
    if (heldFor_ >= next_) next_ = heldFor_ + interval;
}

} // namespace aq
