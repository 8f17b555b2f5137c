/*
 * Runs queued tasks up to the count seen at entry, so tasks that enqueue more cannot prolong one
 * Drain.
 */
#include "engine/main_queue.h"

#include <vector>

namespace engine {

size_t MainThreadQueue::Drain() {
  size_t budget = queue_.size_approx();
  size_t ran = 0;
  std::function<void()> task;
  while (ran < budget && queue_.try_dequeue(task)) {
    ++ran;
    std::function<void()> run = std::move(task);
    task = nullptr;
    run();
  }
  return ran;
}

}  // namespace engine
