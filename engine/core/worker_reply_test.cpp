/*
 * Tests that results reach components, through a completion awaited in a routine or a reply posted
 * from a worker. Components record what they receive, and the tests run frames by hand, since
 * replies and wake-ups are delivered while frames run. With real threads the frame loops also
 * sleep, up to a fixed limit, so a lost result fails an expectation instead of hanging the test.
 */
#include "engine/core/worker_reply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/completion.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

// Keeps each awaited value with the frame number in which its routine went on, so a test can check
// both.
class Waiter : public Component {
 public:
  Routine Await(Completion<int> completion) {
    const int value = co_await completion.Wait();
    got.push_back(value);
    frames.push_back(GetEngine().Time().frame_count);
  }
  std::vector<int> got;
  std::vector<uint64_t> frames;
};

TEST(Completion, ResumesItsWaitersOnceWithTheFirstValue) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* a = engine.CreateObject("a")->AddComponent<Waiter>();
  auto* b = engine.CreateObject("b")->AddComponent<Waiter>();
  engine.RunFrames(1);

  Completion<int> early;
  EXPECT_TRUE(early.Set(7));
  (void)a->StartRoutine(a->Await(early));  // set before the wait: goes on at once
  // No frame has run since StartRoutine, so the routine must have passed its wait and finished
  // inside that call.
  EXPECT_EQ(a->got, (std::vector<int>{7}));

  Completion<int> later;
  (void)a->StartRoutine(a->Await(later));
  (void)b->StartRoutine(b->Await(later));
  engine.RunFrames(3);
  EXPECT_EQ(b->got.size(), 0u);  // no polling: nothing until the value comes
  EXPECT_TRUE(later.Set(3));
  EXPECT_FALSE(later.Set(4));  // only the first counts
  engine.RunFrames(1);
  EXPECT_EQ(a->got, (std::vector<int>{7, 3}));
  EXPECT_EQ(b->got, (std::vector<int>{3}));
  EXPECT_EQ(b->frames.back(), engine.Time().frame_count);  // in the frame it arrived in

  // A waiter that is gone by then is not resumed.
  Completion<int> orphan;
  (void)b->StartRoutine(b->Await(orphan));
  engine.Destroy(b->GetGameObject());
  // This frame lets the destruction take effect before the value is set, while the completion
  // still has the routine's wait registered.
  engine.RunFrames(1);
  EXPECT_TRUE(orphan.Set(1));
  engine.RunFrames(2);  // the wake-up finds no routine (AddressSanitizer would see one freed)
}

TEST(WorkerReply, ReachesItsOwnerOnlyWhileItLives) {
  for (bool inline_jobs : {true, false}) {
    SCOPED_TRACE(inline_jobs ? "inline" : "threads");
    EngineOptions options;
    options.run_worker_jobs_inline = inline_jobs;
    testing::TestEngine test_engine(options);
    Engine& engine = *test_engine;
    struct Owner : Component {
      std::vector<std::string> replies;
      std::thread::id worker;
    };
    auto* owner = engine.CreateObject("owner")->AddComponent<Owner>();
    auto* gone = engine.CreateObject("gone")->AddComponent<Owner>();
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id seen_worker;
    auto work = [&seen_worker] {
      seen_worker = std::this_thread::get_id();
      return std::string("parsed");
    };
    auto reply = [main](Owner& self, std::string text) {
      EXPECT_EQ(std::this_thread::get_id(), main);
      self.replies.push_back(std::move(text));
    };
    PostToWorkerAndReply(*owner, work, reply);
    PostToWorkerAndReply(*gone, work, reply);
    // Destroyed before any frame runs, so its reply is still undelivered even in inline mode,
    // where the work itself has already run inside the call. The reply must then find that the
    // weak reference no longer resolves.
    engine.Destroy(gone->GetGameObject());
    for (int i = 0; i < 200 && owner->replies.empty(); ++i) {
      engine.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(owner->replies, (std::vector<std::string>{"parsed"}));
    // Inline work runs on the calling thread, so the ids can differ only with real workers.
    if (!inline_jobs) {
      EXPECT_NE(seen_worker, main);
    }
  }
}

TEST(WorkerReply, RoutinesWaitForWorkOnAWorkerThread) {
  EngineOptions options;
  options.run_worker_jobs_inline = false;
  testing::TestEngine test_engine(options);
  Engine& engine = *test_engine;
  struct Runner : Component {
    Routine Run() {
      auto square = [] { return 12 * 12; };
      result = co_await RunOnWorker(GetEngine(), square).Wait();
      // Work returning void takes the other branch of RunWork: the completion carries a Done,
      // which still has to wake the routine.
      auto nothing = [] {};
      (void)co_await RunOnWorker(GetEngine(), nothing).Wait();
      done = true;
    }
    int result = 0;
    bool done = false;
  };
  auto* r = engine.CreateObject("r")->AddComponent<Runner>();
  (void)r->StartRoutine(r->Run());
  // The routine makes two trips to a worker, one after the other, and `done` is set only after the
  // second.
  for (int i = 0; i < 500 && !r->done; ++i) {
    engine.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(r->done);
  EXPECT_EQ(r->result, 144);
}

}  // namespace
}  // namespace engine
