#pragma once
// A button that keeps acting while a finger (or the left mouse button) rests on it: after
// `delay` seconds its onClick runs again every `interval` seconds, until the finger lifts or
// slides off. The release still gives the ordinary click, so a short tap acts once.
#include "platform/ui.h"

namespace aq {

class HoldRepeat : public Component {
    AQ_COMPONENT(HoldRepeat)
public:
    float delay = 0.3f;
    float interval = 1.f / 15.f;
    // Repeats in one frame at most, so a long frame does not empty the balances at once.
    int mostPerFrame = 3;

    bool holding() const { return holding_; }

protected:
    void Update() override;

private:
    bool holding_ = false;
    float heldFor_ = 0.f;
    float next_ = 0.f;
    bool mouseWasDown_ = false;
};

} // namespace aq
