// Routines: behaviour over time as C++20 coroutines, resumed by the engine once per frame.
//
//   Routine Level_Manager::delay() {
//       co_await WaitForSeconds{0.1f};   // game time
//       totalEnemy = ...;
//   }
//
// A routine is started with Component::StartCoroutine and belongs to that component: it is
// stopped when the component's object is switched off or destroyed. A routine started during a
// frame first runs in the routine phase of that frame (of the next one when it was started from
// the routine phase itself). Awaiting another Routine starts it at once and resumes the caller in
// the same phase in which it ends.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/std_compat.h"

namespace velmora {

class RoutineScheduler;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { NextFrame, GameTime, RealTime, Until, Child };
    Kind kind = Kind::NextFrame;
    double deadline = 0;              // GameTime, RealTime
    std::function<bool()> condition;  // Until
    uint64_t child = 0;               // Child: id of the awaited routine
};

class [[nodiscard]] Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        RoutineScheduler* scheduler = nullptr;
        uint64_t id = 0;
        std::exception_ptr error;

        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        compat::suspend_always initial_suspend() noexcept { return {}; }
        compat::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = compat::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // co_await on a Routine: runs it as a child of the awaiting routine.
    bool await_ready() const noexcept { return !handle_; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

  private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// Waits this many seconds of game time (stands still while the time scale is 0).
struct WaitForSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits this many seconds of real (unscaled) time.
struct WaitForRealSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first routine phase in which the condition holds (checked once per frame, the
// first time in the next frame). Also the way to await outside work, such as an HTTP transfer.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

}  // namespace velmora
