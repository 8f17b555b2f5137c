#include "engine/core/worker_pool.h"

#include "engine/core/log.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

WorkerPool::WorkerPool(int threads, bool run_inline)
    : thread_count_(threads > 0 ? threads : 1), run_inline_(run_inline) {}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Post(std::function<void()> job) {
  if (run_inline_) {
    job();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    // Threads start on first use, so engines that never need them (most tests) have none.
    if (threads_.empty()) {
      for (int i = 0; i < thread_count_; ++i) threads_.emplace_back([this] { Run(); });
    }
  }
  wake_.release();
}

void WorkerPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.release(static_cast<std::ptrdiff_t>(threads_.size()));
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

namespace {

// Background work yields to the frame: on a busy or single core a worker decoding pictures
// would otherwise take the core in the middle of a frame. As a batch thread a worker woken by a
// posted job waits for the running frame instead of cutting into it, and its lower priority
// gives it less of a shared core; it still gets every moment the main thread sleeps between
// frames, and all of an idle machine.
void LowerThisThreadsPriority() {
#if defined(__linux__)
  constexpr int kWorkerNice = 10;
  const sched_param batch{};
  (void)::sched_setscheduler(0, SCHED_BATCH, &batch);
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, tid, kWorkerNice);
#endif
}

}  // namespace

void WorkerPool::Run() {
  LowerThisThreadsPriority();
  for (;;) {
    wake_.acquire();
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      if (jobs_.empty()) continue;  // its job was taken by a thread that woke before
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
}

}  // namespace engine
