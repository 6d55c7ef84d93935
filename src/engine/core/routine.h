#pragma once
// Routines: C++20 coroutines owned by a component and stepped by the scene on the main thread.
//
//   Routine Fade(float seconds) {
//     co_await WaitRealSeconds(seconds);
//     co_await NextFrame();
//     co_await Until([this] { return !gamePaused; });
//     co_await SubRoutine();        // runs another routine to its end, inside this one
//   }
//   RoutineHandle h = StartRoutine(Fade(0.5f));   // runs at once up to the first wait
//
// The handle reads false once the routine has finished or was stopped.
#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

class Component;
class RoutineScheduler;
struct RoutineState;

enum class WaitKind { None, GameSeconds, RealSeconds, PhysicsStep, Frame, Condition };

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  bool valid() const { return static_cast<bool>(handle_); }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

  // Awaiting a routine inside another runs it as a nested step of the same routine.
  bool await_ready() const noexcept { return !handle_; }
  std::coroutine_handle<> await_suspend(Handle parent);
  void await_resume();

 private:
  Handle handle_;
};

// ---- waits
struct WaitSeconds {  // game time: frozen while the time scale is 0
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds {  // real time: always advances
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextPhysicsStep {  // resumes after the next physics step's FixedUpdates
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct Until {  // checked once a frame, after the Updates
  // A constructor rather than an aggregate, and not copyable: GCC 12 destroys the temporaries of
  // `co_await Until{lambda}` a second time when the awaiter is an aggregate, which frees a
  // condition whose captures do not fit inside std::function twice.
  template <class F>
    requires std::is_invocable_r_v<bool, F&>
  Until(F&& f) : condition(std::forward<F>(f)) {}
  Until(const Until&) = delete;
  Until& operator=(const Until&) = delete;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct RoutineState : Handled {
  RoutineScheduler* scheduler = nullptr;
  Component* ownerRaw = nullptr;
  Ref<Component> owner;
  std::vector<Routine::Handle> stack;  // innermost last
  WaitKind wait = WaitKind::None;
  double waitUntil = 0;
  uint64_t waitMark = 0;  // frame or step count when the wait began
  std::function<bool()> condition;
  bool finished = false;
  bool stopped = false;
  bool running = false;
  std::exception_ptr error;
};

// False once the routine has finished or was stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(Ref<RoutineState> s) : state_(s) {}
  explicit operator bool() const {
    auto* s = state_.get();
    return s && !s->finished && !s->stopped;
  }
  Ref<RoutineState> state() const { return state_; }
  bool operator==(const RoutineHandle& o) const { return state_.get() == o.state_.get(); }

 private:
  Ref<RoutineState> state_;
};

// Waits until another routine has finished.
inline Until WaitFor(RoutineHandle other) {
  return Until{[other] { return !other; }};
}

}  // namespace engine
