// Work handed from other threads to the main thread.
//
//   engine.PostToMain([owner = GetWeakRef<Loader>(), bytes = std::move(bytes)]() mutable {
//     if (Loader* loader = owner.Get()) loader->OnLoaded(std::move(bytes));
//   });
//
// Post() may be called from any thread; the frame loop drains the queue once per frame on
// the main thread. A task posted while draining runs in the next frame. Tasks that touch a
// component must carry a WeakRef to it and check it, since it may be gone by then.
#pragma once

#include <concurrentqueue/concurrentqueue.h>

#include <functional>

namespace engine {

class MainThreadQueue {
 public:
  void Post(std::function<void()> task) { queue_.enqueue(std::move(task)); }
  // Runs the tasks that were queued when the drain began. Returns how many ran.
  size_t Drain();
  size_t ApproxSize() const { return queue_.size_approx(); }

 private:
  moodycamel::ConcurrentQueue<std::function<void()>> queue_;
};

}  // namespace engine
