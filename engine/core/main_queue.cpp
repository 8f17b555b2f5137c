#include "engine/core/main_queue.h"

#include <utility>

#include "engine/core/guarded.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.push_back(std::move(task));
}

size_t MainThreadQueue::ApproxSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_.size();
}

size_t MainThreadQueue::Drain() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_.empty()) return 0;
    std::swap(running_, queued_);  // what is posted from here on waits for the next drain
  }
  const size_t ran = running_.size();
  for (auto& task : running_) {
    std::function<void()> run = std::move(task);
    Guarded(run);  // a failing hand-off is logged like any uncaught error; the frame goes on
  }
  running_.clear();  // keeps its capacity for the next swap
  return ran;
}

}  // namespace engine
