#pragma once
// Pointer, touch and key input for the current frame. A backend (SDL, or the automation
// driver headless) feeds it before the frame; per-frame events clear at the end of it.
#include "platform/math.h"

#include <string>
#include <vector>

namespace aq {

class Engine;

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

    // ---- driver helpers: call before Engine::Step, at most once per finger per frame. A
    // finger left alone in a frame stays down as Stationary (see EndFrame). The first touch in
    // the list also moves the pointer, as a touch screen's pointer follows the first finger.
    void beginTouch(int fingerId, Vector2 position);
    // Moved, with the movement since the last frame; nothing when the finger is not down.
    void moveTouch(int fingerId, Vector2 position);
    void endTouch(int fingerId);    // Ended where it was
    void cancelTouch(int fingerId); // Canceled where it was
    // Desktop: the left button as finger 0 (Began on press, Moved when the pointer moved while
    // held, Ended on release); also moves the pointer.
    void pointerAsTouch(bool down, Vector2 position);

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

private:
    Touch* findTouch(int fingerId);
    void followFirstTouch();
};

// Frame-by-frame touch lists for scripted gestures, and a player that feeds them.
using TouchFrame = std::vector<Touch>;
using TouchFrames = std::vector<TouchFrame>;

struct TouchGestures {
    // Began, `holdFrames` Stationary frames, Ended at the same point.
    static TouchFrames Tap(Vector2 p, int holdFrames = 0);
    // Began at `from`, `moveFrames` equal Moved steps to `to`, `holdFrames` Stationary, Ended.
    static TouchFrames Drag(Vector2 from, Vector2 to, int moveFrames, int holdFrames = 0);
    // Fingers 0 and 1 on a horizontal line through `centre`, `fromSeparation` pixels apart:
    // both Began, `moveFrames` Moved steps to `toSeparation`, both Ended.
    static TouchFrames Pinch(Vector2 centre, float fromSeparation, float toSeparation, int moveFrames);
    // Began, `holdFrames` Stationary, then Canceled by the system.
    static TouchFrames Cancelled(Vector2 p, int holdFrames = 0);
    // One engine frame of `dt` per touch frame: the touch list is replaced and the pointer
    // follows the first touch.
    static void Play(Engine& engine, const TouchFrames& frames, float dt);
};

} // namespace aq
