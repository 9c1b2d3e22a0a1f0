#pragma once
// Timed sequences as C++20 coroutines.
//
//   Task LevelCompleteSequence() { ...; co_await WaitSeconds{0.5}; ...; co_await WaitEndOfFrame{}; }
//   world().StartSequence(this, LevelCompleteSequence());
//
// A Task does nothing until World::StartSequence adopts it; the body then runs at once up to its first
// co_await. The World owns the coroutine from then on: it resumes it in frame phase 6 (game- or
// real-time waits) or phase 8 (end-of-frame waits), and destroys it when the body ends or when its
// owning component is destroyed (the frame's locals are destroyed with it).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace tether {

class World;

class Task {
public:
    struct promise_type {
        World* world = nullptr;
        uint64_t id = 0;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    Handle h_{};
};

enum class WaitKind { None, GameSeconds, RealSeconds, EndOfFrame, NextFrame };

namespace detail {
void SuspendSequence(Task::Handle h, WaitKind kind, double seconds);
}

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::SuspendSequence(h, WaitKind::GameSeconds, seconds); }
    void await_resume() const noexcept {}
};
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::SuspendSequence(h, WaitKind::RealSeconds, seconds); }
    void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::SuspendSequence(h, WaitKind::EndOfFrame, 0); }
    void await_resume() const noexcept {}
};
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::SuspendSequence(h, WaitKind::NextFrame, 0); }
    void await_resume() const noexcept {}
};

}  // namespace tether
