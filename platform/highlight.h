#pragma once
// The highlight overlay: darkens the screen except a spotlight over one widget, with a hint
// text in the widest dark margin. Retained state that headless runs simulate whole (fades,
// presses, the pointer test); a renderer reads view() and draws the dark area with the
// spotlight cut out, then the hint.
//
// The overlay object sits under its own canvas above the interface; its rectangle is the
// darkened screen. The HighlightMask graphic on it takes the pointer on the dark area only, so
// widgets behind the spotlight stay pressable and everything else is covered.
//
// Sections: options · view · mask · overlay
#include "platform/ui.h"

#include <functional>
#include <string>

namespace aq {

// ---- options --------------------------------------------------------------------------------

// Extra room around the element's rectangle, in pixels.
struct HighlightMargins {
    float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
};

struct HighlightOptions {
    // A press on the dark area dismisses the spotlight (running dismissAction).
    bool dismissOnClick = false;
    // Run once, after the spotlight shown with these options is hidden.
    std::function<void()> dismissAction;
    Color color{0.f, 0.f, 0.f, 0.75f}; // of the dark area; its alpha is the full-fade alpha
    HighlightMargins margins;
    float fadeDuration = 0.25f; // seconds of game time, in and out; 0 is at once
    bool frame = true;          // draw an outline around the spotlight
};

// ---- view -----------------------------------------------------------------------------------

// What a renderer draws this frame. Rectangles in screen pixels, origin bottom left.
struct HighlightView {
    bool visible = false; // nothing to draw when false
    Rect screen;          // the darkened area
    Rect spotlight;       // the hole: the element's rectangle widened by the margins, inside screen
    Color color;          // of the dark area, alpha already multiplied by the fade
    float alpha = 0.f;    // fade in [0, 1]; the hint and frame use it too
    bool frame = false;
    std::string hint; // empty: no hint
    Rect hintRect;    // the near part of the widest dark margin, inset by the padding
    // An arrow from the hint's edge to the spotlight's facing edge; only with a hint, and only
    // when the margin leaves room for it.
    bool pointer = false;
    Vector2 pointerFrom{0.f}, pointerTo{0.f};
};

// ---- mask -----------------------------------------------------------------------------------

class HighlightOverlay;

// The dark area as a pointer target: inside the overlay's rectangle but outside the spotlight,
// and only while a spotlight shows.
class HighlightMask : public Graphic {
    AQ_COMPONENT(HighlightMask)
public:
    bool IsRaycastLocationValid(Vector2 screenPoint) const override;
};

// ---- overlay --------------------------------------------------------------------------------

class HighlightOverlay : public Component {
    AQ_COMPONENT(HighlightOverlay)
public:
    // What Show without options copies.
    HighlightOptions defaultOptions;
    float hintPadding = 16.f;
    // The hint keeps to the part of its margin next to the spotlight: at most this deep above
    // or below it, past a gap that the pointer spans.
    float hintDepth = 160.f;
    float pointerGap = 72.f;

    // Spotlight over an element, followed while it shows (a widget that moves keeps its
    // spotlight). A spotlight already showing is hidden at once first, running its action.
    void Show(const RectTransform& element);
    void Show(const RectTransform& element, const HighlightOptions& options);
    // Spotlight over a fixed rectangle.
    void Show(const Rect& element);
    void Show(const Rect& element, const HighlightOptions& options);
    // The hint; an empty text shows none.
    void ShowText(std::string text);
    // Fade out, hide, then (runAction) run the dismiss action. Nothing when already hidden
    // or already fading out.
    void Dismiss(bool runAction = true);
    // A press at a screen point. On the dark area it dismisses (with the action) when the
    // options say so; elsewhere, or when hidden, it does nothing. True when it hit the dark area.
    bool PressAt(Vector2 screenPoint);

    bool showing() const { return phase_ != Phase::Hidden; }
    bool fadingOut() const { return phase_ == Phase::FadingOut; }
    bool OnDarkArea(Vector2 screenPoint) const;
    const HighlightOptions& currentOptions() const { return options_; }
    HighlightView view() const;

protected:
    // Fades, and presses on the dark area from touches and the left mouse button.
    void Update() override;

private:
    enum class Phase { Hidden, FadingIn, Shown, FadingOut };
    void ShowAt(const Rect& element, const HighlightOptions& options, const RectTransform* follow);
    // Hides at once and runs the pending action (the one a dismiss would run).
    void HideNow(bool runAction);
    Rect screenRect() const;
    Rect spotlight() const;
    enum class Side { Top, Bottom, Left, Right };
    // The widest dark band around the spotlight, and which side of it that band is on.
    Rect widestBand(Side& side) const;
    Rect hintRect() const;

    Phase phase_ = Phase::Hidden;
    HighlightOptions options_;
    Rect element_;
    Ref<RectTransform> follow_;
    bool following_ = false;
    std::string hint_;
    float fade_ = 0.f; // 0 hidden .. 1 fully shown
    bool runOnHidden_ = false;
    bool mouseWasDown_ = false;
};

} // namespace aq
