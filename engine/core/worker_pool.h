// A few background threads for work that would stall a frame (parsing a large answer).
//
//   engine.PostToWorker([text = std::move(text), owner = GetWeakRef<Loader>(), &engine] {
//     auto parsed = Parse(text);                        // on a worker thread
//     engine.PostToMain([owner, parsed = std::move(parsed)]() mutable {
//       if (Loader* loader = owner.Get()) loader->OnParsed(std::move(parsed));
//     });
//   });
//
// Jobs run in the order posted, on any of the pool's threads; they must not touch engine
// objects (hand results back with Engine::PostToMain). The Engine owns the pool and joins it
// before its main-thread queue goes: jobs not yet started then are dropped, a running one
// finishes. The threads run at a lower priority than the main thread, so on a single busy
// core they do not take it in the middle of a frame, and Post never waits for them: a worker
// is woken through a semaphore, whose release does not block (a condition variable's signal
// can wait for a worker woken earlier to get going, which on a shared core hands it the core
// in the middle of the frame). In inline mode (unit tests) a job runs at once inside Post, so
// results come back in the next frame, deterministically.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
 public:
  WorkerPool(int threads, bool run_inline);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Post(std::function<void()> job);
  void Stop();

 private:
  void Run();

  const int thread_count_;
  const bool run_inline_;
  std::mutex mutex_;
  std::counting_semaphore<> wake_{0};  // one release per job posted, and one per thread to stop
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace engine
