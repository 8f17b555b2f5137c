// Routines: C++20 coroutines that wait between steps, owned by the component that starts them.
//
//   engine::Routine Blink(Panel* self) {
//     for (;;) {
//       self->Toggle();
//       co_await engine::WaitSeconds(0.5);
//     }
//   }
//   ...
//   routine_ = StartRoutine(Blink(this), "Blink");   // first step runs here, inside the call
//   StopRoutine("Blink");
//
// Waits: WaitSeconds (game time), WaitRealSeconds (real time since start), NextFrame,
// EndOfFrame, NextFixedStep, WaitUntil(predicate checked each frame), and another Routine
// (`co_await Child();` runs the child to its end, rethrowing what it throws).
//
// Lifetime: a Routine is lazy and move-only; destroying it destroys its coroutine frame, which
// runs the destructors of its locals. Once started, the component owns it; it ends when the
// component is destroyed or its object is deactivated, not when the component is only
// disabled. The scheduler refers to waiting routines by id and wait number, so a destroyed
// routine leaves no dangling pointer behind and a stale wake-up is dropped.
//
// g++ 12: give every awaiter a constructor (no braced aggregates inside co_await) and never
// write a lambda inside a co_await expression - name it first:
//   auto loaded = [this] { return ready_; };
//   co_await engine::WaitUntil(loaded);
// Threading: main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

class Scheduler;
struct RoutineRecord;

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineRecord* record = nullptr;
    std::exception_ptr exception;

    Routine get_return_object() noexcept {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle handle() const { return handle_; }
  bool Done() const { return !handle_ || handle_.done(); }

  // Awaiting a child routine: the child runs on the parent's record until it ends.
  bool await_ready() const noexcept { return Done(); }
  void await_suspend(Handle parent);
  void await_resume();

 private:
  Handle handle_;
};

// The bookkeeping of one started routine. Owned by its component.
struct RoutineRecord {
  uint64_t id = 0;
  std::string name;
  Routine top;
  std::vector<std::coroutine_handle<>> stack;  // innermost routine at the back
  Scheduler* scheduler = nullptr;
  class Component* owner = nullptr;
  uint64_t wait_seq = 0;  // bumped at each wait; a wake-up for an older wait is dropped
  // The scheduler entry of the current wait, removed with the record.
  enum class WaitList : uint8_t { kNone, kGameTime, kRealTime, kCondition } wait_list =
      WaitList::kNone;
  double wait_due = 0.0;
  uint64_t wait_order = 0;
  bool running = false;
  bool stop_requested = false;
  bool finished = false;
};

// Identifies a started routine for StopRoutine / IsRunning.
struct RoutineHandle {
  HandleId owner;
  uint64_t id = 0;
  bool Valid() const { return id != 0; }
};

// Resumes a routine from outside (a network completion, a host callback) on the main thread.
// Wake() does nothing when the routine has ended or is no longer waiting for this wake-up.
class RoutineWaker {
 public:
  RoutineWaker() = default;
  // Call from an awaiter's await_suspend: registers a new wait for the suspending routine.
  static RoutineWaker ForSuspending(Routine::Handle suspending);
  void Wake() const;

 private:
  Scheduler* scheduler_ = nullptr;
  uint64_t routine_id_ = 0;
  uint64_t wait_seq_ = 0;
};

class WaitSeconds {
 public:
  explicit WaitSeconds(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

class WaitRealSeconds {
 public:
  explicit WaitRealSeconds(double seconds) : seconds_(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}

 private:
  double seconds_;
};

class NextFrame {
 public:
  NextFrame() {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

class EndOfFrame {
 public:
  EndOfFrame() {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

class NextFixedStep {
 public:
  NextFixedStep() {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Resumes in the first frame after the wait began in which `condition` returns true.
class WaitUntil {
 public:
  explicit WaitUntil(std::function<bool()> condition) : condition_(std::move(condition)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}

 private:
  std::function<bool()> condition_;
};

}  // namespace engine
