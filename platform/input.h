#pragma once
// Pointer, touch and key input for the current frame. A backend (SDL, or the automation
// driver headless) feeds it before the frame; per-frame events clear at the end of it.
#include "platform/math.h"

#include <string>
#include <vector>

namespace aq {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0.f};      // screen pixels, origin bottom left
    Vector2 deltaPosition{0.f}; // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode { None, Space, S, L, I, Q, E, D, LeftAlt, LeftControl, Escape, Return };

class Input {
public:
    // ---- what game code reads
    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static Vector2 mousePosition();
    static bool GetKeyUp(KeyCode k);
    static bool GetKey(KeyCode k);
    static bool GetMouseButton(int button);
    static float mouseScrollDelta(); // wheel movement this frame
    // Named axes game code reads: "Mouse ScrollWheel", "Mouse X", "Mouse Y".
    static float GetAxis(const std::string& name);

    // ---- what a backend or driver writes
    void setTouches(std::vector<Touch> t) { touches_ = std::move(t); }
    void setPointer(Vector2 p) { pointer_ = p; }
    void releaseKey(KeyCode k) { released_.push_back(k); }
    void setKeyDown(KeyCode k, bool down);
    void setMouseButton(int button, bool down);
    void addScroll(float d) { scroll_ += d; }
    void setMouseMotion(Vector2 d) { mouseMotion_ = d; }
    // Ends a frame: wheel and released keys clear; touches that ended leave the list, and
    // the rest become stationary until moved again.
    void EndFrame();

    std::vector<Touch> touches_;
    Vector2 pointer_{0.f};
    std::vector<KeyCode> released_;
    std::vector<KeyCode> held_;
    bool buttons_[3] = {false, false, false};
    float scroll_ = 0.f;
    Vector2 mouseMotion_{0.f};
};

} // namespace aq
