#pragma once
// Resumable routines: C++20 coroutines started on a component and advanced by the frame
// loop. They wait on the game clock the engine owns, never on the wall clock, so a headless
// run with a fixed frame time is exactly reproducible.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace aq {

class AsyncOperation;
class RoutineState;
using RoutineHandle = std::shared_ptr<RoutineState>;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Phase { Frame, EndOfFrame };
    Phase phase = Phase::Frame;
    std::function<bool()> ready; // null: resume at the next pass of its phase
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    Handle h_{};
};

// State shared between the scheduler and whoever holds the handle.
class RoutineState {
public:
    bool done() const { return done_; }

private:
    friend class Engine;
    Routine::Handle h{};
    bool done_ = false;
    bool stopped_ = false;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
RoutineWait waitSeconds(float seconds);
RoutineWait waitSecondsRealtime(float seconds);
} // namespace detail

// co_await WaitForSeconds(s): resumes in the first frame whose game time is at least s later.
inline detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {detail::waitSeconds(seconds)};
}
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {detail::waitSecondsRealtime(seconds)};
}
// co_await NextFrame(): resumes in the next frame's routine pass.
inline detail::WaitAwaiter NextFrame() {
    return {};
}
// co_await EndOfFrame(): resumes after this frame's late hooks.
inline detail::WaitAwaiter EndOfFrame() {
    return {{RoutineWait::Phase::EndOfFrame, nullptr}};
}
inline detail::WaitAwaiter WaitUntil(std::function<bool()> f) {
    return {{RoutineWait::Phase::Frame, std::move(f)}};
}
inline detail::WaitAwaiter WaitWhile(std::function<bool()> f) {
    return {{RoutineWait::Phase::Frame, [f = std::move(f)] { return !f(); }}};
}
// Waits until another routine has finished (or been stopped).
inline detail::WaitAwaiter WaitFor(RoutineHandle other) {
    return {{RoutineWait::Phase::Frame, [o = std::move(other)] { return !o || o->done(); }}};
}
detail::WaitAwaiter WaitFor(std::shared_ptr<AsyncOperation> op);

} // namespace aq
