#include "platform/input.h"

#include "platform/engine.h"

#include <algorithm>

namespace aq {

static Input& in() { return Engine::current().input(); }

int Input::touchCount() { return static_cast<int>(in().touches_.size()); }
Touch Input::GetTouch(int index) { return in().touches_.at(static_cast<size_t>(index)); }
const std::vector<Touch>& Input::touches() { return in().touches_; }
Vector2 Input::mousePosition() { return in().pointer_; }
bool Input::GetKeyUp(KeyCode k) {
    auto& r = in().released_;
    return std::find(r.begin(), r.end(), k) != r.end();
}
bool Input::GetKey(KeyCode k) {
    auto& h = in().held_;
    return std::find(h.begin(), h.end(), k) != h.end();
}
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && in().buttons_[b]; }
float Input::mouseScrollDelta() { return in().scroll_; }
float Input::GetAxis(const std::string& name) {
    if (name == "Mouse ScrollWheel") return in().scroll_ * 0.1f;
    if (name == "Mouse X") return in().mouseMotion_.x;
    if (name == "Mouse Y") return in().mouseMotion_.y;
    return 0.f;
}

void Input::setKeyDown(KeyCode k, bool down) {
    held_.erase(std::remove(held_.begin(), held_.end(), k), held_.end());
    if (down) held_.push_back(k);
}
void Input::setMouseButton(int b, bool down) {
    if (b >= 0 && b < 3) buttons_[b] = down;
}

void Input::EndFrame() {
    released_.clear();
    scroll_ = 0.f;
    mouseMotion_ = Vector2(0.f);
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
