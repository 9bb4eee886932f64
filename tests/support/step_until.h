#pragma once
// Steps frames until a condition holds. Network answers arrive in real time, so each frame
// also yields a little real time; the loop is bounded by a real-time limit.
#include "platform/engine.h"

#include <chrono>
#include <functional>
#include <thread>

namespace aq::test {

inline bool StepUntil(Engine& engine, const std::function<bool()>& done, float frame = 0.1f,
                      double limitSeconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine.Step(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace aq::test
