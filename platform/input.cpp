/*
 * Holds the input state of a frame and answers the game's queries about it. The static queries
 * read the Input of the current engine, while the setters and touch functions change it as events
 * come in. EndFrame then drops what lasts a single frame, so it has to run after the game has read
 * the state. TouchGestures builds scripted touch frames, and Play feeds them through the same
 * state, one engine step each.
 */
#include "platform/input.h"

#include "platform/engine.h"

#include <algorithm>

namespace aq {

static Input& in() {
    return Engine::current().input();
}

int Input::touchCount() {
    return static_cast<int>(in().touches_.size());
}
Touch Input::GetTouch(int index) {
    // A bad index throws std::out_of_range; a negative one turns into a huge unsigned value and
    // throws as well.
    return in().touches_.at(static_cast<size_t>(index));
}
const std::vector<Touch>& Input::touches() {
    return in().touches_;
}
Vector2 Input::mousePosition() {
    return in().pointer_;
}
bool Input::GetKeyUp(KeyCode k) {
    auto& r = in().released_;
    return std::find(r.begin(), r.end(), k) != r.end();
}
bool Input::GetKey(KeyCode k) {
    auto& h = in().held_;
    return std::find(h.begin(), h.end(), k) != h.end();
}
bool Input::GetMouseButton(int b) {
    // The range test comes first, so an unknown button reads as not pressed instead of reading
    // outside the array.
    return b >= 0 && b < 3 && in().buttons_[b];
}
float Input::mouseScrollDelta() {
    return in().scroll_;
}
float Input::GetAxis(const std::string& name) {
    if (name == "Mouse ScrollWheel") return in().scroll_ * 0.1f;
    if (name == "Mouse X") return in().mouseMotion_.x;
    if (name == "Mouse Y") return in().mouseMotion_.y;
    return 0.f;
}

void Input::setKeyDown(KeyCode k, bool down) {
    // Removing first keeps a key listed once even when its press is reported repeatedly, so one
    // release is enough to clear it.
    held_.erase(std::remove(held_.begin(), held_.end(), k), held_.end());
    if (down) held_.push_back(k);
}
void Input::setMouseButton(int b, bool down) {
    if (b >= 0 && b < 3) buttons_[b] = down;
}

Touch* Input::findTouch(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void Input::followFirstTouch() {
    if (!touches_.empty()) pointer_ = touches_.front().position;
}

void Input::beginTouch(int fingerId, Vector2 position) {
    // A finger id already in the list is overwritten in place, so an id has one entry and the
    // order of touches stays.
    Touch t{fingerId, position, Vector2(0.f), TouchPhase::Began};
    if (Touch* old = findTouch(fingerId))
        *old = t;
    else
        touches_.push_back(t);
    followFirstTouch();
}

void Input::moveTouch(int fingerId, Vector2 position) {
    Touch* t = findTouch(fingerId);
    if (!t) return;
    t->deltaPosition = position - t->position;
    t->position = position;
    t->phase = TouchPhase::Moved;
    followFirstTouch();
}

void Input::endTouch(int fingerId) {
    // Only marked here; the entry stays until EndFrame, so the game gets to see the end of the
    // touch.
    if (Touch* t = findTouch(fingerId)) t->phase = TouchPhase::Ended;
}

void Input::cancelTouch(int fingerId) {
    if (Touch* t = findTouch(fingerId)) t->phase = TouchPhase::Canceled;
}

void Input::pointerAsTouch(bool down, Vector2 position) {
    Touch* t = findTouch(0);
    if (down && !t)
        beginTouch(0, position);
    else if (down && t->position != position)
        moveTouch(0, position);
    else if (!down && t)
        endTouch(0);
    // Set last, so the pointer follows the mouse with no button down too, and overrides the
    // position taken from the first touch.
    pointer_ = position;
    setMouseButton(0, down);
}

void Input::EndFrame() {
    released_.clear();
    scroll_ = 0.f;
    mouseMotion_ = Vector2(0.f);
    // Ended touches must go before the loop below, which would turn them Stationary and keep them
    // in the list for good.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0.f);
    }
}

} // namespace aq

namespace aq {

TouchFrames TouchGestures::Tap(Vector2 p, int holdFrames) {
    TouchFrames f;
    f.push_back({{0, p, Vector2(0.f), TouchPhase::Began}});
    for (int i = 0; i < holdFrames; ++i) f.push_back({{0, p, Vector2(0.f), TouchPhase::Stationary}});
    f.push_back({{0, p, Vector2(0.f), TouchPhase::Ended}});
    return f;
}

TouchFrames TouchGestures::Drag(Vector2 from, Vector2 to, int moveFrames, int holdFrames) {
    TouchFrames f;
    f.push_back({{0, from, Vector2(0.f), TouchPhase::Began}});
    Vector2 at = from;
    for (int i = 1; i <= moveFrames; ++i) {
        // Computed from the start point, so rounding does not add up. From x 0 to 100 in 4 moves
        // gives 25, 50, 75 and 100, each with a delta of 25. With no moves the loop is skipped,
        // nothing is divided by zero and the touch ends at its start.
        Vector2 next = from + (to - from) * (static_cast<float>(i) / static_cast<float>(moveFrames));
        f.push_back({{0, next, next - at, TouchPhase::Moved}});
        at = next;
    }
    for (int i = 0; i < holdFrames; ++i) f.push_back({{0, at, Vector2(0.f), TouchPhase::Stationary}});
    f.push_back({{0, at, Vector2(0.f), TouchPhase::Ended}});
    return f;
}

TouchFrames TouchGestures::Pinch(Vector2 centre, float fromSeparation, float toSeparation, int moveFrames) {
    auto pair = [&](float sep, Vector2 d0, Vector2 d1, TouchPhase ph) {
        Vector2 half(sep * 0.5f, 0.f);
        return TouchFrame{{0, centre - half, d0, ph}, {1, centre + half, d1, ph}};
    };
    TouchFrames f;
    f.push_back(pair(fromSeparation, Vector2(0.f), Vector2(0.f), TouchPhase::Began));
    float sep = fromSeparation;
    for (int i = 1; i <= moveFrames; ++i) {
        float next = fromSeparation + (toSeparation - fromSeparation) *
                                          (static_cast<float>(i) / static_cast<float>(moveFrames));
        // Each finger takes half the change, in opposite directions, so the centre stays put. From
        // 100 to 200 in 2 moves, the first separation is 150 and each finger moves 25.
        Vector2 d((next - sep) * 0.5f, 0.f);
        f.push_back(pair(next, -d, d, TouchPhase::Moved));
        sep = next;
    }
    f.push_back(pair(sep, Vector2(0.f), Vector2(0.f), TouchPhase::Ended));
    return f;
}

TouchFrames TouchGestures::Cancelled(Vector2 p, int holdFrames) {
    TouchFrames f = Tap(p, holdFrames);
    // Tap always ends with a frame of one touch, so back() and front() are valid even with no hold
    // frames.
    f.back().front().phase = TouchPhase::Canceled;
    return f;
}

void TouchGestures::Play(Engine& engine, const TouchFrames& frames, float dt) {
    for (const TouchFrame& frame : frames) {
        Input& in = engine.input();
        in.setTouches(frame);
        // An empty frame lifts all fingers but leaves the pointer where it was.
        if (!frame.empty()) in.setPointer(frame.front().position);
        engine.Step(dt);
    }
}

} // namespace aq
