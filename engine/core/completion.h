// A one-shot result that routines wait for: set once, awaited by any number of routines.
//
//   engine::Completion<bool> done;
//   auto on_done = [done](bool ok) { done.Set(ok); };   // copies share one result
//   StartDownload(url, on_done);
//   const bool ok = co_await done.Wait();                // resumes once Set has run
//
// Set may run before the wait (the wait then goes on at once), after the waiting routine is
// gone (nothing happens), or on a worker thread of the engine (engine/core/worker_reply.h):
// waiting routines are always resumed on the main thread, through Engine::PostToMain, in the
// frame the result arrives in or the next one. Only the first Set counts.
//
// Lifetime and threading: a Completion is a handle to shared state, cheap to copy into
// callbacks; the state lives while any copy does. Set and IsSet may be called from any thread
// of the engine (the main thread or its worker jobs); Wait, Value and awaiting are main-thread.
// The engine that a routine waits in must outlive a Set that is still to come from a worker,
// which holds since the engine joins its workers before its main-thread queue goes.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/routine.h"

namespace engine {

template <typename T>
class Completion {
  struct State {
    std::mutex mutex;
    std::optional<T> value;
    std::vector<RoutineWaker> waiters;
    Engine* engine = nullptr;  // of the waiting routines; set by the first wait
  };

 public:
  Completion() : state_(std::make_shared<State>()) {}

  // Returns false when a value was set already (this one is dropped).
  bool Set(T value) const {
    std::vector<RoutineWaker> waiters;
    Engine* engine = nullptr;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->value.has_value()) return false;
      state_->value.emplace(std::move(value));
      waiters.swap(state_->waiters);
      engine = state_->engine;
    }
    if (engine != nullptr && !waiters.empty()) {
      engine->PostToMain([waiters = std::move(waiters)] {
        for (const RoutineWaker& waker : waiters) waker.Wake();
      });
    }
    return true;
  }

  bool IsSet() const {
    std::lock_guard lock(state_->mutex);
    return state_->value.has_value();
  }

  // Main thread, once set.
  const T& Value() const { return *state_->value; }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const {
      std::lock_guard lock(state_->mutex);
      return state_->value.has_value();
    }
    // A value that arrived since await_ready lets the routine go on without suspending.
    bool await_suspend(Routine::Handle handle) {
      std::lock_guard lock(state_->mutex);
      if (state_->value.has_value()) return false;
      state_->engine = Engine::Current();
      state_->waiters.push_back(RoutineWaker::ForSuspending(handle));
      return true;
    }
    T await_resume() const { return *state_->value; }

   private:
    std::shared_ptr<State> state_;
  };

  // co_await completion.Wait() gives a copy of the value.
  Awaiter Wait() const { return Awaiter(state_); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace engine
