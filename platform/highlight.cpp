/*
 * Runs one spotlight at a time as a small state machine. ShowAt starts the fade in, Update moves
 * the fade and feeds presses to PressAt, Dismiss starts the fade out, and HideNow ends every path
 * by clearing the state and running the action. The geometry is worked out afresh on each call
 * from the element's current rectangle, so the pointer test and the drawn view agree while the
 * element moves. Showing clears the hint, so ShowText has to come after Show.
 */
#include "platform/highlight.h"

#include "platform/input.h"
#include "platform/time.h"

#include <algorithm>
#include <utility>

namespace aq {

namespace {
// Clamps both corners, so a rectangle wholly outside collapses to zero size on the nearest edge
// and never gets a negative size. With `to` spanning 0 to 100, a rectangle at x -20 with width 50
// becomes x 0, width 30. `to` must not have a negative size, as std::clamp needs ordered bounds.
Rect Clip(const Rect& r, const Rect& to) {
    const float x0 = std::clamp(r.x, to.x, to.x + to.width);
    const float y0 = std::clamp(r.y, to.y, to.y + to.height);
    const float x1 = std::clamp(r.x + r.width, to.x, to.x + to.width);
    const float y1 = std::clamp(r.y + r.height, to.y, to.y + to.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
// The inset stops at half the size, so a small rectangle shrinks to its middle instead of turning
// inside out: width 20 inset by 16 moves in 10 on each side and ends at width 0.
Rect Inset(Rect r, float by) {
    const float dx = std::min(by, r.width * 0.5f), dy = std::min(by, r.height * 0.5f);
    return {r.x + dx, r.y + dy, r.width - 2.f * dx, r.height - 2.f * dy};
}
} // namespace

// ---- mask -----------------------------------------------------------------------------------

bool HighlightMask::IsRaycastLocationValid(Vector2 p) const {
    // The overlay is looked up on the mask's own object; without one the mask takes no pointer at
    // all.
    const auto* overlay = gameObject().GetComponent<HighlightOverlay>();
    return overlay && overlay->OnDarkArea(p);
}

// ---- overlay --------------------------------------------------------------------------------

void HighlightOverlay::Show(const RectTransform& element) {
    Show(element, defaultOptions);
}
void HighlightOverlay::Show(const RectTransform& element, const HighlightOptions& options) {
    ShowAt(element.screenRect(), options, &element);
}
void HighlightOverlay::Show(const Rect& element) {
    Show(element, defaultOptions);
}
void HighlightOverlay::Show(const Rect& element, const HighlightOptions& options) {
    ShowAt(element, options, nullptr);
}

void HighlightOverlay::ShowAt(const Rect& element, const HighlightOptions& options,
                              const RectTransform* follow) {
    // Copy first: `options` may be the current options, which hiding replaces.
    HighlightOptions next = options;
    // A spotlight cut off here still runs its action, unless it was already fading out after
    // Dismiss(false).
    if (showing()) HideNow(phase_ != Phase::FadingOut || runOnHidden_);
    options_ = std::move(next);
    element_ = element;
    // The reference holds a non-const pointer, but the overlay only reads the rectangle through
    // it.
    follow_ = const_cast<RectTransform*>(follow);
    following_ = follow != nullptr;
    hint_.clear();
    runOnHidden_ = false;
    if (options_.fadeDuration > 0.f) {
        phase_ = Phase::FadingIn;
        fade_ = 0.f;
    } else {
        phase_ = Phase::Shown;
        fade_ = 1.f;
    }
}

void HighlightOverlay::ShowText(std::string text) {
    hint_ = std::move(text);
}

// A dismissal during the fade in starts from the fade reached so far: at 0.4 with a duration of
// 0.25 s, the fade out takes 0.1 s. `runAction` is stored because the action has to wait until
// Update finishes the fade.
void HighlightOverlay::Dismiss(bool runAction) {
    if (phase_ == Phase::Hidden || phase_ == Phase::FadingOut) return;
    runOnHidden_ = runAction;
    if (options_.fadeDuration > 0.f) {
        phase_ = Phase::FadingOut;
        return;
    }
    HideNow(runAction);
}

// `runAction` is taken by value: Update passes runOnHidden_, which is cleared here before the
// argument is tested.
void HighlightOverlay::HideNow(bool runAction) {
    phase_ = Phase::Hidden;
    fade_ = 0.f;
    hint_.clear();
    runOnHidden_ = false;
    // Taken out before it runs: the action may show the next spotlight.
    std::function<void()> action = std::exchange(options_.dismissAction, nullptr);
    if (runAction && action) action();
}

// Stays true through the fade out, so widgets under the dark area are covered until the phase is
// Hidden.
bool HighlightOverlay::OnDarkArea(Vector2 p) const {
    if (!showing() || !isActiveAndEnabled()) return false;
    return screenRect().Contains(p) && !spotlight().Contains(p);
}

bool HighlightOverlay::PressAt(Vector2 p) {
    if (!OnDarkArea(p)) return false;
    if (options_.dismissOnClick && phase_ != Phase::FadingOut) Dismiss(true);
    return true;
}

void HighlightOverlay::Update() {
    const float dt = Time::deltaTime();
    const float duration = options_.fadeDuration;
    if (phase_ == Phase::FadingIn) {
        // A step is the frame time over the duration: 0.05 s of 0.25 s adds 0.2, so a full fade
        // takes about five such frames.
        fade_ = duration > 0.f ? std::min(1.f, fade_ + dt / duration) : 1.f;
        if (fade_ >= 1.f) phase_ = Phase::Shown;
    } else if (phase_ == Phase::FadingOut) {
        fade_ = duration > 0.f ? std::max(0.f, fade_ - dt / duration) : 0.f;
        if (fade_ <= 0.f) {
            HideNow(runOnHidden_);
            // The action may just have shown another spotlight; leaving now keeps this frame's
            // touches from dismissing it.
            return;
        }
    }
    // A press is the moment a finger lands or the left button goes down.
    for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Began) PressAt(t.position);
    const bool down = Input::GetMouseButton(0);
    // The mouse counts only with no touch in the list. The pointer follows the first touch, so one
    // tap could otherwise press twice.
    if (down && !mouseWasDown_ && Input::touches().empty()) PressAt(Input::mousePosition());
    mouseWasDown_ = down;
}

Rect HighlightOverlay::screenRect() const {
    if (const auto* rt = gameObject().GetComponent<RectTransform>()) return rt->screenRect();
    return {0.f, 0.f, 0.f, 0.f};
}

// Once the followed element is gone, the rectangle stored by ShowAt stands in for it. Clipping
// comes after the margins, which keeps the four bands in widestBand from going negative.
Rect HighlightOverlay::spotlight() const {
    Rect r = element_;
    if (following_)
        if (const RectTransform* rt = follow_.get()) r = rt->screenRect();
    const HighlightMargins& m = options_.margins;
    r = {r.x - m.left, r.y - m.bottom, r.width + m.left + m.right, r.height + m.top + m.bottom};
    return Clip(r, screenRect());
}

// On a 1000 by 600 screen with a 200 by 100 spotlight at (400, 100), top, left and right are all
// 400 and bottom is 100. Only a strictly wider band replaces the best so far, so top wins. Bands
// above and below span the full screen width, those beside it the full height.
Rect HighlightOverlay::widestBand(Side& side) const {
    const Rect s = screenRect(), o = spotlight();
    const float top = s.y + s.height - (o.y + o.height), bottom = o.y - s.y;
    const float left = o.x - s.x, right = s.x + s.width - (o.x + o.width);
    // The widest band; ties go top, bottom, left, right (text reads best above or below).
    Rect band{s.x, o.y + o.height, s.width, top};
    side = Side::Top;
    float best = top;
    if (bottom > best) best = bottom, band = {s.x, s.y, s.width, bottom}, side = Side::Bottom;
    if (left > best) best = left, band = {s.x, s.y, left, s.height}, side = Side::Left;
    if (right > best) band = {o.x + o.width, s.y, right, s.height}, side = Side::Right;
    return band;
}

Rect HighlightOverlay::hintRect() const {
    Side side;
    Rect band = widestBand(side);
    // Past the pointer's gap, and above or below the spotlight no deeper than hintDepth, so the
    // hint reads as belonging to what is lit. A thin band keeps all its room for the text.
    const float thickness = side == Side::Top || side == Side::Bottom ? band.height : band.width;
    // With the default sizes the gap needs a band of at least 72 + 32 + 48 = 152 pixels.
    const float gap = thickness >= pointerGap + 2.f * hintPadding + 48.f ? pointerGap : 0.f;
    switch (side) {
    case Side::Top:
        band.y += gap;
        band.height = std::min(band.height - gap, hintDepth);
        break;
    case Side::Bottom: {
        const float depth = std::min(band.height - gap, hintDepth);
        // Measured down from the spotlight: a band from 0 to 300 with gap 72 and depth 160 gives y
        // 68, so the hint's room ends at 228, 72 below the spotlight.
        band.y += band.height - gap - depth;
        band.height = depth;
        break;
    }
    case Side::Left:
        band.width -= gap;
        break;
    case Side::Right:
        band.x += gap;
        band.width -= gap;
        break;
    }
    return Inset(band, hintPadding);
}

HighlightView HighlightOverlay::view() const {
    HighlightView v;
    v.visible = showing() && isActiveAndEnabled();
    if (!v.visible) return v;
    v.screen = screenRect();
    v.spotlight = spotlight();
    v.alpha = fade_;
    v.color = options_.color;
    v.color.a *= fade_;
    v.frame = options_.frame;
    v.hint = hint_;
    if (hint_.empty()) return v;
    v.hintRect = hintRect();
    Side side;
    // Called only for the side; it matches the one hintRect used, as nothing changes in between.
    widestBand(side);
    const Rect& h = v.hintRect;
    const Rect& o = v.spotlight;
    // Across the gap, in line with the spotlight's middle where the hint reaches that far.
    const float x = std::clamp(o.x + o.width * 0.5f, h.x, h.x + h.width);
    const float y = std::clamp(o.y + o.height * 0.5f, h.y, h.y + h.height);
    switch (side) {
    case Side::Top:
        v.pointerFrom = {x, h.y}, v.pointerTo = {x, o.y + o.height};
        break;
    case Side::Bottom:
        v.pointerFrom = {x, h.y + h.height}, v.pointerTo = {x, o.y};
        break;
    case Side::Left:
        v.pointerFrom = {h.x + h.width, y}, v.pointerTo = {o.x, y};
        break;
    case Side::Right:
        v.pointerFrom = {h.x, y}, v.pointerTo = {o.x + o.width, y};
        break;
    }
    const Vector2 d = v.pointerTo - v.pointerFrom;
    // Compares squared lengths, so the arrow needs at least half of pointerGap, 36 by default. A
    // band with the gap leaves 72 + 16 = 88 and gets one; a band without it leaves at most the
    // padding of 16 and gets none.
    v.pointer = d.x * d.x + d.y * d.y >= pointerGap * pointerGap * 0.5f * 0.5f;
    return v;
}

} // namespace aq
