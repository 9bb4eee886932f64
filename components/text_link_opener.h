#pragma once
// Opens the link the player taps in the text label on the same object: the link's id (the
// value in the label's link markup) goes to the URL opener, which opens only web addresses.
#include "platform/math.h"
#include "platform/scene.h"

namespace aq {

class TextLinkOpener : public Component {
    AQ_COMPONENT(TextLinkOpener)
public:
    // A click or tap on this object, at the current pointer position.
    void OnPointerClick();
    // The same at a given screen point (a touch's position). True when a link was opened.
    bool ClickAt(Vector2 screenPoint);

protected:
    // Clicks come from touches that end, and left-button releases, over this label when it
    // is the topmost widget there.
    void Update() override;

private:
    bool OverThisLabel(Vector2 screenPoint) const;
    bool mouseWasDown_ = false;
};

} // namespace aq
