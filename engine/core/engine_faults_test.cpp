// The engine under faulty components, re-entry and teardown: each case once broke a promise
// of the frame loop around its per-frame path.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// Throws from the notification named in `faulty` and notes every notification it gets.
class Faulty : public Component {
 public:
  Faulty(Journal* journal, std::string faulty) : journal_(journal), faulty_(std::move(faulty)) {}
  void OnCreate() override { Note("Create"); }
  void OnEnable() override { Note("Enable"); }
  void OnDisable() override { Note("Disable"); }
  void OnAppPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  void OnDestroyed() override { Note("Destroyed"); }
  void OnFrame() override { ++frames; }
  int frames = 0;

 private:
  // The entry goes into the journal before the throw, so a test can tell a notification that ran
  // and failed from one that was not delivered.
  void Note(const std::string& what) {
    journal_->push_back(ObjectName() + ":" + what);
    if (what == faulty_) throw std::runtime_error("faulty " + what);
  }
  Journal* journal_;
  std::string faulty_;
};

bool Has(const Journal& j, const std::string& entry) {
  return std::find(j.begin(), j.end(), entry) != j.end();
}

// Every notification, every frame hook and every wait-until condition is guarded: logged at
// exception level, and nothing else is lost.
TEST(FaultyNotifications, AreLoggedAndNothingElseIsLost) {
  // Each round builds a fresh engine and journal and runs the same script with a different
  // notification failing, so one fault cannot hide another.
  for (const std::string faulty : {"Create", "Enable", "Disable", "Pause", "Resume", "Destroyed"}) {
    SCOPED_TRACE(faulty);
    Journal j;
    {
      testing::TestEngine test_engine;
      Engine& engine = *test_engine;
      testing::LogCapture log;
      engine.RegisterScene("S", 0, [&](Engine& e) {
        e.CreateObject("bad")->AddComponent<Faulty>(&j, faulty);
        e.CreateObject("good")->AddComponent<Faulty>(&j, "");
      });
      engine.LoadSceneNow("S");  // the creation batch closes with the faulty OnCreate
      GameObject* bad = engine.FindObject("bad");
      // An OnCreate that throws must not cost the object its place in the scene. ASSERT ends the
      // test here on failure, since the lines below dereference the pointer.
      ASSERT_NE(bad, nullptr);
      bad->SetActive(false);
      bad->SetActive(true);  // OnEnable from SetActive(true)
      engine.SetPaused(true);
      engine.SetPaused(false);
      // Both objects are marked before a frame runs, bad ahead of good, so good's Destroyed entry
      // shows that the batch got past a throwing neighbour.
      engine.Destroy(bad);
      engine.Destroy(engine.FindObject("good"));
      engine.RunFrames(2);  // the destruction batch goes on past the faulty OnDestroyed
      EXPECT_TRUE(Has(j, "good:Pause"));
      EXPECT_TRUE(Has(j, "good:Resume"));
      EXPECT_TRUE(Has(j, "good:Destroyed"));
      EXPECT_TRUE(Has(j, "bad:Destroyed"));
      // At least one, not exactly one: Enable runs at creation and again at SetActive(true), and
      // Disable runs at SetActive(false) and again on destruction.
      EXPECT_GE(log.Count(LogType::kException, "faulty " + faulty), 1u);
    }
    EXPECT_EQ(std::count(j.begin(), j.end(), "bad:Destroyed"), 1);  // not again at teardown
  }
}

// The throw comes while Instantiate is finishing the new object's creation. The caller still gets
// the object, and the fault reaches the log instead of the caller.
TEST(FaultyNotifications, TemplateWithAFaultyCreateStillInstantiates) {
  Journal j;
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::LogCapture log;
  engine.resources().Add<Template>("T", std::make_shared<Template>([&](GameObject& root) {
    root.AddComponent<Faulty>(&j, "Create");
  }));
  ASSERT_NE(engine.Instantiate("T"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::kException, "faulty Create"));
}

TEST(FaultyNotifications, FrameHooksAndConditionsAreGuarded) {
  class Waiter : public Component {
   public:
    Routine Wait(bool throws) {
      auto condition = [this, throws]() -> bool {
        if (throws) throw std::runtime_error("faulty condition");
        return open;
      };
      co_await WaitUntil(condition);
      ++resumed;
    }
    bool open = false;
    int resumed = 0;
  };
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::LogCapture log;
  int later_hook_runs = 0;
  engine.AddFrameHook(Engine::Hook::kFrameStart, [] { throw std::runtime_error("faulty hook"); });
  engine.AddFrameHook(Engine::Hook::kFrameStart, [&] { ++later_hook_runs; });
  auto* w = engine.CreateObject("w")->AddComponent<Waiter>();
  (void)w->StartRoutine(w->Wait(false));
  (void)w->StartRoutine(w->Wait(true));
  (void)w->StartRoutine(w->Wait(false));
  // The throwing routine is started between two that wait for open. Three frames pass with open
  // false and one with it true: the two good routines resume once each (2), the throwing condition
  // is tried once and its routine ends, and the hooks run in 4 frames, which gives 4 runs and 4
  // logged faults.
  engine.RunFrames(3);
  w->open = true;
  engine.RunFrames(1);
  EXPECT_EQ(w->resumed, 2);
  EXPECT_EQ(later_hook_runs, 4);
  EXPECT_EQ(log.Count(LogType::kException, "faulty condition"), 1u);  // that routine ended
  EXPECT_EQ(log.Count(LogType::kException, "faulty hook"), 4u);
}

// A scene loaded synchronously from inside a frame waits for the frame's end, so neither the
// calling component nor the calling routine's frame is freed under it.
TEST(Reentry, SynchronousSceneLoadInsideAFrameIsDeferred) {
  class Caller : public Component {
   public:
    void OnFrame() override {
      if (from_frame && GetEngine().Time().frame_count == 2) {
        GetEngine().LoadSceneNow("Other");
        touched_after = ObjectName();  // freed here before
      }
    }
    Routine FromRoutine() {
      // The first step runs inside StartRoutine, outside a frame; waiting one frame puts the load
      // inside one.
      co_await NextFrame();
      GetEngine().LoadSceneNow("Other");
      touched_after = ObjectName();
    }
    bool from_frame = false;
    std::string touched_after;
  };
  for (bool from_frame : {true, false}) {
    SCOPED_TRACE(from_frame ? "from a frame" : "from a routine");
    testing::TestEngine test_engine;
    Engine& engine = *test_engine;
    // Set by the scene builder. It points into First and is dead once Other replaces it, so the
    // later checks ask the engine and not the caller.
    Caller* caller = nullptr;
    engine.RegisterScene("First", 0, [&](Engine& e) {
      caller = e.CreateObject("caller")->AddComponent<Caller>();
      caller->from_frame = from_frame;
    });
    engine.RegisterScene("Other", 1, [](Engine& e) { e.CreateObject("other"); });
    engine.LoadSceneNow("First");
    if (!from_frame) (void)caller->StartRoutine(caller->FromRoutine());
    engine.RunFrames(1);
    // The routine resumes in frame 1 and its load is carried out at that frame's end, so Other is
    // already active. The OnFrame case asks in frame 2 and needs one more frame.
    EXPECT_EQ(engine.ActiveSceneName(), from_frame ? "First" : "Other");
    if (!from_frame) continue;
    engine.RunFrames(1);
    EXPECT_EQ(engine.ActiveSceneName(), "Other");
  }
}

// An object destroyed by another's OnDestroyed while the scene unloads is notified once.
TEST(Reentry, DestructionNotificationRunsOncePerComponent) {
  Journal j;
  class Chain : public Component {
   public:
    explicit Chain(Journal* journal) : journal_(journal) {}
    void OnDestroyed() override {
      journal_->push_back(ObjectName());
      // The object named second is reached twice, by this call and by the unload of its own scene.
      // The lookup gives null when it can no longer be found, hence the test.
      if (GameObject* next = GetEngine().FindObject("second")) GetEngine().Destroy(next);
    }
    Journal* journal_;
  };
  {
    testing::TestEngine test_engine;
    Engine& engine = *test_engine;
    engine.RegisterScene("S", 0, [&](Engine& e) {
      e.CreateObject("first")->AddComponent<Chain>(&j);
      e.CreateObject("second")->AddComponent<Chain>(&j);
    });
    engine.RegisterScene("Empty", 1, [](Engine&) {});
    engine.LoadSceneNow("S");
    engine.LoadScene("Empty");
    engine.RunFrames(1);
    EXPECT_EQ(j, (Journal{"first", "second"}));
  }
  EXPECT_EQ(j, (Journal{"first", "second"}));
}

// At teardown a kept component's OnDestroyed can still look objects up.
TEST(Reentry, TeardownKeepsLookupsValid) {
  bool looked_up = false;
  class Looker : public Component {
   public:
    explicit Looker(bool* flag) : flag_(flag) {}
    void OnDestroyed() override {
      (void)GetEngine().FindObject("anything");
      (void)GetEngine().ActiveSceneName();
      *flag_ = true;
    }
    bool* flag_;
  };
  {
    testing::TestEngine test_engine;
    Engine& engine = *test_engine;
    GameObject* kept = engine.CreateObject("kept");
    kept->AddComponent<Looker>(&looked_up);
    engine.KeepAcrossLoads(kept);
    engine.RunFrames(1);
  }
  EXPECT_TRUE(looked_up);
}

// Strictly first in, first out across threads, with a true next-frame boundary.
TEST(MainThreadQueue, IsFifoAcrossThreadsAndDefersWhatADrainPosts) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  std::vector<std::string> order;
  // The nested post happens while the queue is being drained. If the drain took it in, frame 1
  // would leave three entries; with the boundary kept it leaves two, and the third comes in frame
  // 2.
  engine.PostToMain([&] {
    order.push_back("first");
    engine.PostToMain([&] { order.push_back("posted while draining"); });
  });
  std::thread other([&] { engine.PostToMain([&] { order.push_back("from another thread"); }); });
  // Joined before the frame, so the second task is surely queued behind the first and the expected
  // order is fixed.
  other.join();
  engine.RunFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "from another thread"}));
  engine.RunFrames(1);
  EXPECT_EQ(order.back(), "posted while draining");
}

// Stopped routines and cancelled delayed calls leave no entry behind in the scheduler.
TEST(SchedulerEntries, GoWithTheirRoutineOrCall) {
  class Sleeper : public Component {
   public:
    void OnCreate() override { RegisterMethod("Later", [] {}); }
    Routine Hour() { co_await WaitSeconds(3600); }
    Routine RealHour() { co_await WaitRealSeconds(3600); }
    Routine Never() {
      auto never = [] { return false; };
      co_await WaitUntil(never);
    }
  };
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* s = engine.CreateObject("s")->AddComponent<Sleeper>();
  engine.RunFrames(1);
  const size_t before = engine.scheduler().WaitingCount();
  // Each round starts a wait on game time, one on real time and one on a condition, plus a delayed
  // call, and drops them again. Entries left until their time came would add up to 30000 waits and
  // 10000 calls.
  for (int i = 0; i < 10000; ++i) {
    s->StopRoutine(s->StartRoutine(s->Hour()));
    s->StopRoutine(s->StartRoutine(s->RealHour()));
    s->StopRoutine(s->StartRoutine(s->Never()));
    s->Invoke("Later", 3600);
    s->CancelInvoke("Later");
  }
  EXPECT_EQ(engine.scheduler().WaitingCount(), before);
  EXPECT_EQ(engine.scheduler().PendingCallCount(), 0u);

  (void)s->StartRoutine(s->Hour());
  // A repeating call would go on without end, so it has to go with its component. After the frame
  // s is deleted, and the checks use the scheduler alone.
  s->InvokeRepeating("Later", 3600, 60);
  engine.Destroy(s->GetGameObject());
  engine.RunFrames(1);
  EXPECT_EQ(engine.scheduler().WaitingCount(), before);
  EXPECT_EQ(engine.scheduler().PendingCallCount(), 0u);
}

// A child moved out of a parent that is being destroyed lives on like any other object.
TEST(Reparenting, ClearsTheDestroyMarkOfWhatLeavesADyingTree) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* dying = engine.CreateObject("dying");
  GameObject* child = engine.CreateObject("child", dying);
  GameObject* doomed = engine.CreateObject("doomed", child);
  struct Ticker : Component {
    void OnFrame() override { ++frames; }
    int frames = 0;
  };
  auto* ticker = child->AddComponent<Ticker>();
  engine.Destroy(doomed);  // asked for itself: stays asked for wherever it goes
  engine.Destroy(dying);
  // The child becomes a root and takes doomed along. Its own mark came from dying and is cleared;
  // doomed keeps the one it got by its own Destroy call, so it goes although its parent lives.
  child->SetParent(nullptr);
  EXPECT_FALSE(child->IsDestroyPending());
  EXPECT_TRUE(doomed->IsDestroyPending());
  engine.RunFrames(2);
  EXPECT_EQ(engine.FindObject("child"), child);
  EXPECT_EQ(engine.FindObject("dying"), nullptr);
  EXPECT_EQ(engine.FindObject("doomed"), nullptr);
  EXPECT_GE(ticker->frames, 1);

  // Moving into a dying tree marks what moves in.
  GameObject* second = engine.CreateObject("second");
  engine.Destroy(second);
  child->SetParent(second);
  EXPECT_TRUE(child->IsDestroyPending());
  EXPECT_TRUE(ticker->IsDestroyPending());
}

TEST(FrameLoop, RejectsAFixedStepOfZeroOrBelow) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::LogCapture log;
  // NaN compares false with every number, so a check written as step <= 0 would let it through;
  // the guard has to turn it away too.
  for (double bad : {0.0, -0.02, std::nan("")}) engine.SetFixedDeltaTime(bad);
  engine.RunFrames(2);  // hung before
  // 0.02 is the step the engine started with; the three calls leave it alone and log one error
  // each.
  EXPECT_DOUBLE_EQ(engine.Time().fixed_delta_time, 0.02);
  EXPECT_EQ(log.Count(LogType::kError, "fixed step"), 3u);
}

// Takes live ids and asks for the wrong type: the answer is null, not a pointer to a class the
// target does not have. OtherKind shows that the check goes down to the component's concrete type,
// as both kinds are equally Components.
TEST(Handles, ResolveOnlyToTheirOwnKind) {
  struct Kind : Component {};
  struct OtherKind : Component {};
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* object = engine.CreateObject("o");
  auto* component = object->AddComponent<Kind>();
  EXPECT_EQ(WeakRef<GameObject>(component->handle_id()).Get(), nullptr);
  EXPECT_EQ(WeakRef<Component>(object->handle_id()).Get(), nullptr);
  EXPECT_EQ(component->GetWeakRef<OtherKind>().Get(), nullptr);
  EXPECT_EQ(component->GetWeakRef<Kind>().Get(), component);
  EXPECT_EQ(WeakRef<GameObject>(object->handle_id()).Get(), object);
}

}  // namespace
}  // namespace engine
