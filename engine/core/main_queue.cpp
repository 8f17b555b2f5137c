#include "engine/core/main_queue.h"

#include <vector>

#include "engine/core/log.h"

namespace engine {

size_t MainThreadQueue::Drain() {
  size_t budget = queue_.size_approx();
  size_t ran = 0;
  std::function<void()> task;
  while (ran < budget && queue_.try_dequeue(task)) {
    ++ran;
    std::function<void()> run = std::move(task);
    task = nullptr;
    // A failing hand-off is logged like any uncaught error and the frame goes on.
    try {
      run();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
  return ran;
}

}  // namespace engine
