// Work handed from other threads to the main thread.
//
//   engine.PostToMain([owner = GetWeakRef<Loader>(), bytes = std::move(bytes)]() mutable {
//     if (Loader* loader = owner.Get()) loader->OnLoaded(std::move(bytes));
//   });
//
// Post() may be called from any thread; the frame loop drains the queue once per frame on
// the main thread. Tasks run strictly in the order they were posted, whichever threads posted
// them, and a task posted while draining (by a task, or by another thread meanwhile) runs in
// the next frame. Tasks that touch a component must carry a WeakRef to it and check it, since
// it may be gone by then.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  void Post(std::function<void()> task);
  // Runs the tasks that were queued when the drain began. Returns how many ran.
  size_t Drain();
  size_t ApproxSize() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> queued_;
  std::vector<std::function<void()>> running_;  // main thread only: the batch being drained
};

}  // namespace engine
