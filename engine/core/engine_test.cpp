#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

// Records every notification it gets into a shared journal as "name:Event".
class Recorder : public Component {
 public:
  explicit Recorder(std::vector<std::string>* journal, std::string tag = "r")
      : journal_(journal), tag_(std::move(tag)) {}
  void OnCreate() override { Note("Create"); }
  void OnEnable() override { Note("Enable"); }
  void OnFirstFrame() override { Note("FirstFrame"); }
  void OnFixedStep() override { ++fixed_steps; }
  void OnFrame() override {
    ++frames;
    // Frames are counted in either case but noted on request, so tests about other notifications
    // can compare whole journals without an entry for each frame.
    if (note_frames) Note("Frame");
  }
  void OnLateFrame() override { ++late_frames; }
  void OnDisable() override { Note("Disable"); }
  void OnAppPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  void OnDestroyed() override { Note("Destroyed"); }

  int frames = 0;
  int late_frames = 0;
  int fixed_steps = 0;
  bool note_frames = false;

 private:
  void Note(const std::string& what) {
    // A null journal is allowed: the component then keeps its counters and notes nothing.
    if (journal_ != nullptr) journal_->push_back(tag_ + ":" + what);
  }
  std::vector<std::string>* journal_;
  std::string tag_;
};

using Journal = std::vector<std::string>;

TEST(Lifecycle, NotificationOrderForAnActiveObject) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* r = engine.CreateObject("a")->AddComponent<Recorder>(&j);
  r->note_frames = true;
  // Checked before a frame has run: on an active object, Create and Enable happen inside
  // AddComponent. FirstFrame waits for the first frame and comes just ahead of that frame's Frame.
  EXPECT_EQ(j, (Journal{"r:Create", "r:Enable"}));
  engine.RunFrames(2);
  EXPECT_EQ(j, (Journal{"r:Create", "r:Enable", "r:FirstFrame", "r:Frame", "r:Frame"}));
}

TEST(Lifecycle, InactiveObjectIsCreatedOnFirstActivationAndStartsOnce) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* o = engine.CreateObject("a");
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>(&j);
  engine.RunFrames(3);
  // Nothing at all is sent to a component added to an inactive object, not even Create. The first
  // activation sends Create and Enable at once; the second sends Enable alone, and FirstFrame is
  // not repeated.
  EXPECT_TRUE(j.empty());
  EXPECT_EQ(r->frames, 0);

  o->SetActive(true);
  EXPECT_EQ(j, (Journal{"r:Create", "r:Enable"}));
  engine.RunFrames(1);
  o->SetActive(false);
  o->SetActive(true);
  engine.RunFrames(1);
  EXPECT_EQ(j, (Journal{"r:Create", "r:Enable", "r:FirstFrame", "r:Disable", "r:Enable"}));
  EXPECT_EQ(r->frames, 2);
}

TEST(Lifecycle, ChildFollowsParentActivation) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* parent = engine.CreateObject("parent");
  GameObject* child = engine.CreateObject("child", parent);
  child->AddComponent<Recorder>(&j, "c");
  parent->SetActive(false);
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
  // The child is already hidden by its parent, so clearing its own flag sends no second Disable,
  // and the parent's return sends no Enable. Both flags are set again only at the child's
  // SetActive(true), which gives the single Enable at the end of the journal.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_FALSE(child->ActiveInHierarchy());  // its own flag still holds it back
  child->SetActive(true);
  EXPECT_EQ(j, (Journal{"c:Create", "c:Enable", "c:Disable", "c:Enable"}));
}

TEST(Lifecycle, DisabledComponentIsCreatedButGetsNoFrames) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* o = engine.CreateObject("a");
  {
    // The batch holds creation back until the block closes. Without it AddComponent would run
    // Create and Enable at once, and SetEnabled(false) would come too late to keep Enable out of
    // the journal.
    Engine::CreationBatch batch(engine);
    auto* r = o->AddComponent<Recorder>(&j);
    r->SetEnabled(false);  // a scene builder sets fields before creation runs
  }
  auto* r = o->GetComponent<Recorder>();
  engine.RunFrames(2);
  EXPECT_EQ(j, (Journal{"r:Create"}));
  EXPECT_EQ(r->frames, 0);
  // FirstFrame was held back along with the frames: it comes in the first frame the component is
  // enabled for, not at creation.
  r->SetEnabled(true);
  engine.RunFrames(1);
  EXPECT_EQ(j, (Journal{"r:Create", "r:Enable", "r:FirstFrame"}));
  EXPECT_EQ(r->frames, 1);
}

// Steps declared on a base class count for the classes made from it; a component with a
// step and no first frame of its own is still started before its first step.
class FrameCounter : public Component {
 public:
  void OnFrame() override { ++frames; }
  int frames = 0;
};
class InheritsFrames : public FrameCounter {};
class LateCounter : public Component {
 public:
  void OnLateFrame() override { ++late_frames; }
  int late_frames = 0;
};
// A step added by a class template, and one by a template base of the class.
template <typename Tag>
class FixedCounter : public Component {
 public:
  void OnFixedStep() override { ++fixed_steps; }
  int fixed_steps = 0;
};
class FromATemplate : public FixedCounter<FromATemplate> {};

TEST(Lifecycle, StepsOverriddenOnABaseClassAreCalled) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* later = engine.CreateObject("later");
  later->SetActive(false);
  auto* inherited = later->AddComponent<InheritsFrames>();
  GameObject* now = engine.CreateObject("now");
  now->AddComponent<Component>();
  auto* late = now->AddComponent<LateCounter>();
  auto* templated = now->AddComponent<FixedCounter<int>>();
  auto* switched_on = now->AddComponent<FromATemplate>();
  switched_on->SetEnabled(false);
  engine.RunFrames(2);
  EXPECT_EQ(inherited->frames, 0);
  EXPECT_EQ(late->late_frames, 2);
  EXPECT_GT(templated->fixed_steps, 0);
  EXPECT_EQ(switched_on->fixed_steps, 0);
  later->SetActive(true);
  switched_on->SetEnabled(true);
  engine.RunFrames(3);
  EXPECT_EQ(inherited->frames, 3);
  EXPECT_EQ(late->late_frames, 5);
  EXPECT_GT(switched_on->fixed_steps, 0);
}

TEST(Lifecycle, FixedStepsFollowGameTime) {
  Journal j;
  testing::TestEngine test_engine;  // 30 fps, fixed step 0.02 s
  Engine& engine = *test_engine;
  auto* r = engine.CreateObject("a")->AddComponent<Recorder>(&j);
  engine.Advance(1.0);
  // One second is 30 frames of 1/30 s and 50 steps of 0.02 s. With more steps than frames, some
  // frames run two fixed steps, while OnFrame and OnLateFrame run once per frame.
  EXPECT_EQ(r->frames, 30);
  EXPECT_EQ(r->late_frames, 30);
  EXPECT_EQ(r->fixed_steps, 50);
  EXPECT_NEAR(engine.Time().time, 1.0, 1e-9);
}

TEST(Lifecycle, PauseReachesActiveComponents) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  engine.CreateObject("a")->AddComponent<Recorder>(&j, "a");
  GameObject* hidden = engine.CreateObject("b");
  hidden->AddComponent<Recorder>(&j, "b");
  hidden->SetActive(false);
  // Drops the entries from creation and from b's Disable, so what is left comes from the pause
  // calls.
  j.clear();
  engine.SetPaused(true);
  engine.SetPaused(false);
  EXPECT_EQ(j, (Journal{"a:Pause", "a:Resume"}));
}

TEST(Destruction, IsDeferredToTheEndOfTheFrameAndTakesChildren) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;

  class Killer : public Component {
   public:
    GameObject* target = nullptr;
    bool target_alive_after_destroy = false;
    void OnFrame() override {
      // Works once: the target is cleared after the call, because the pointer is dead when the
      // frame is over.
      if (target == nullptr) return;
      // Destroy only marks the object. From here on lookups by name pass over it, yet the object
      // and its components stay in memory until the frame ends, so the pointer can still be used
      // in this method.
      GetEngine().Destroy(target);
      target_alive_after_destroy = GetEngine().FindObject("parent") == nullptr &&
                                   target->GetComponent<Recorder>() != nullptr;
      target = nullptr;
    }
  };
  GameObject* parent = engine.CreateObject("parent");
  parent->AddComponent<Recorder>(&j, "p");
  GameObject* child = engine.CreateObject("child", parent);
  child->AddComponent<Recorder>(&j, "c");
  WeakRef<GameObject> child_ref = child->GetWeakRef();
  engine.RunFrames(1);
  j.clear();

  auto* killer = engine.CreateObject("killer")->AddComponent<Killer>();
  killer->target = parent;
  engine.RunFrames(1);  // killer starts
  engine.RunFrames(1);  // killer destroys
  EXPECT_TRUE(killer->target_alive_after_destroy);  // not found, but not deleted mid-frame
  // The parent is notified before its child, and each gets Disable before Destroyed. The child was
  // not asked for by name; it goes because its parent does.
  EXPECT_EQ(j, (Journal{"p:Disable", "p:Destroyed", "c:Disable", "c:Destroyed"}));
  EXPECT_FALSE(child_ref);
  EXPECT_EQ(engine.FindObject("child"), nullptr);
}

TEST(Destruction, DestroyingAComponentLeavesItsObject) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* o = engine.CreateObject("a");
  auto* r = o->AddComponent<Recorder>(&j);
  engine.Destroy(r);
  // Marking a component does not hide it from GetComponent: it is still returned until the frame
  // ends. A marked object, by contrast, is skipped by FindObject straight away.
  EXPECT_NE(o->GetComponent<Recorder>(), nullptr);
  engine.RunFrames(1);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(j, (Journal{"r:Create", "r:Enable", "r:Disable", "r:Destroyed"}));
}

TEST(Destruction, SelfDestroyAtCreationSkipsFrames) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  class Duplicate : public Component {
   public:
    // OnCreate runs inside AddComponent, so the object is marked before that call returns. The
    // test keeps no pointer to it and asks the engine by name and by type.
    void OnCreate() override { GetEngine().Destroy(GetGameObject()); }
    void OnFirstFrame() override { started = true; }
    bool started = false;
  };
  engine.CreateObject("dup")->AddComponent<Duplicate>();
  engine.RunFrames(2);
  EXPECT_EQ(engine.FindObject("dup"), nullptr);
  EXPECT_EQ(engine.FindComponent<Duplicate>(), nullptr);
}

// A component that counts calls by name.
class Caller : public Component {
 public:
  // Names must be registered before a call or message can reach them. OnCreate runs inside
  // AddComponent on an active object, so a test may use the names on its next line.
  void OnCreate() override {
    RegisterMethod("Ping", [this] {
      ++pings;
      ping_frames.push_back(GetEngine().Time().frame_count);
    });
    RegisterMessage("Say", [this](const std::string& text) { said.push_back(text); });
  }
  int pings = 0;
  std::vector<uint64_t> ping_frames;
  std::vector<std::string> said;
};

TEST(DelayedCalls, HalfSecondCallFiresOnTheFirstFrameAtOrPastIt) {
  testing::TestEngine test_engine;  // frames at 1/30 s: frame 15 is at 0.5 s
  Engine& engine = *test_engine;
  auto* c = engine.CreateObject("a")->AddComponent<Caller>();
  c->Invoke("Ping", 0.5);
  EXPECT_TRUE(c->IsInvoking("Ping"));
  // After 14 frames the clock stands at 14/30, about 0.467 s, short of the delay. Frame 15 brings
  // it to 0.5 s and the call fires, once.
  engine.RunFrames(14);
  EXPECT_EQ(c->pings, 0);
  engine.RunFrames(1);
  EXPECT_EQ(c->pings, 1);
  EXPECT_FALSE(c->IsInvoking("Ping"));
  engine.Advance(2);
  EXPECT_EQ(c->pings, 1);
}

TEST(DelayedCalls, RepeatingCallsAndCancel) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* c = engine.CreateObject("a")->AddComponent<Caller>();
  c->InvokeRepeating("Ping", 1.0, 1.0);
  // 3.5 s is 105 frames. Calls due at 1, 2 and 3 s land on frames 30, 60 and 90; the next would
  // need frame 120.
  engine.Advance(3.5);
  EXPECT_EQ(c->pings, 3);
  EXPECT_EQ(c->ping_frames, (std::vector<uint64_t>{30, 60, 90}));
  c->CancelInvoke("Ping");
  EXPECT_FALSE(c->IsInvoking("Ping"));
  engine.Advance(3);
  EXPECT_EQ(c->pings, 3);

  c->Invoke("Ping", 1);
  c->Invoke("Ping", 2);
  // Without a name it drops every pending call of the component, here two under the same name, as
  // a second Invoke does not replace the first.
  c->CancelInvoke();
  EXPECT_FALSE(c->IsInvoking());
  engine.Advance(3);
  EXPECT_EQ(c->pings, 3);
}

TEST(DelayedCalls, ZeroDelayWaitsForTheNextFrame) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* c = engine.CreateObject("a")->AddComponent<Caller>();
  engine.RunFrames(1);
  c->Invoke("Ping", 0);
  // A delay of zero still does not call from inside Invoke, so the caller can finish its own work
  // before the method runs.
  EXPECT_EQ(c->pings, 0);
  engine.RunFrames(1);
  EXPECT_EQ(c->pings, 1);
}

TEST(DelayedCalls, DieWithTheirComponentAndUnknownNamesAreLogged) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::LogCapture log;
  GameObject* o = engine.CreateObject("a");
  auto* c = o->AddComponent<Caller>();
  c->Invoke("Ping", 0.1);
  c->Invoke("Missing", 0.1);
  // The object goes at the end of the next frame, while calls due at 0.1 s would fire on frame 3.
  // No error about Missing appears, which also shows that Invoke itself does not check the name:
  // it is looked up when the call fires. The second component stays alive, so its call does fire
  // and is logged.
  engine.Destroy(o);
  engine.Advance(1);
  EXPECT_FALSE(log.Contains(LogType::kError, "Missing"));

  auto* d = engine.CreateObject("b")->AddComponent<Caller>();
  d->Invoke("Missing", 0.1);
  engine.Advance(1);
  EXPECT_TRUE(log.Contains(LogType::kError, "Missing"));
}

TEST(Messages, ReachEveryComponentThatRegisteredTheName) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* o = engine.CreateObject("host");
  auto* a = o->AddComponent<Caller>();
  auto* b = o->AddComponent<Caller>();
  o->AddComponent<Recorder>(nullptr);  // no such method: skipped
  // The result is the number of components that took the message: two of the three on this object.
  EXPECT_EQ(o->SendMessage("Say", "0"), 2);
  EXPECT_EQ(a->said, (std::vector<std::string>{"0"}));
  EXPECT_EQ(b->said, (std::vector<std::string>{"0"}));
}

// --- routines ---

class Runner : public Component {
 public:
  std::vector<std::string> steps;
  bool flag = false;
  int alive_guards = 0;

  // Counts live coroutine frames. A Guard is a local of Seconds, so its destructor runs when that
  // routine ends or when its frame is destroyed in mid-wait; a count above zero after a stop means
  // a frame was left behind.
  struct Guard {
    explicit Guard(int* n) : n_(n) { ++*n_; }
    ~Guard() { --*n_; }
    int* n_;
  };

  Routine Seconds(double s) {
    Guard g(&alive_guards);
    steps.push_back("begin");
    co_await WaitSeconds(s);
    steps.push_back("after " + std::to_string(GetEngine().Time().frame_count));
  }
  // Goes through three kinds of wait in turn and notes the frame in which each one resumes.
  Routine Frames() {
    steps.push_back("f0");
    co_await NextFrame();
    steps.push_back("f1@" + std::to_string(GetEngine().Time().frame_count));
    co_await EndOfFrame();
    steps.push_back("eof@" + std::to_string(GetEngine().Time().frame_count));
    co_await NextFixedStep();
    steps.push_back("fixed@" + std::to_string(GetEngine().Time().frame_count));
  }
  Routine Until() {
    auto ready = [this] { return flag; };
    co_await WaitUntil(ready);
    steps.push_back("flag@" + std::to_string(GetEngine().Time().frame_count));
  }
  Routine Child(int n) {
    // With n at 0 the loop does not wait at all, so the child ends within the step that started it
    // and its parent goes straight on.
    for (int i = 0; i < n; ++i) co_await NextFrame();
    steps.push_back("child done");
    co_return;
  }
  Routine Thrower() {
    // The wait comes first so that the exception is thrown from a resumed routine, not inside
    // StartRoutine.
    co_await NextFrame();
    throw std::runtime_error("boom");
  }
  Routine Parent() {
    co_await Child(2);
    steps.push_back("parent after child");
    co_await Child(0);
    steps.push_back("parent after instant child");
    try {
      // An exception that leaves a child is thrown again here, at the parent's co_await, so an
      // ordinary try block catches it.
      co_await Thrower();
    } catch (const std::exception& e) {
      steps.push_back(std::string("caught ") + e.what());
    }
  }
  Routine Real(double s) {
    co_await WaitRealSeconds(s);
    steps.push_back("real");
  }
};

TEST(Routines, FirstStepRunsInsideStartAndGameSecondsWait) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* r = engine.CreateObject("a")->AddComponent<Runner>();
  engine.RunFrames(1);
  RoutineHandle h = r->StartRoutine(r->Seconds(0.5), "wait");
  EXPECT_EQ(r->steps, (std::vector<std::string>{"begin"}));
  EXPECT_TRUE(r->IsRunning(h));
  // The routine started after frame 1, so its 0.5 s, or 15 frames, end at frame 16. These 14
  // frames reach frame 15, one short.
  engine.RunFrames(14);
  EXPECT_EQ(r->steps.size(), 1u);
  engine.RunFrames(1);
  EXPECT_EQ(r->steps.back(), "after 16");
  EXPECT_FALSE(r->IsRunning(h));
  EXPECT_EQ(r->alive_guards, 0);
  EXPECT_EQ(r->RoutineCount(), 0u);
}

TEST(Routines, FrameEndOfFrameAndFixedStepWaits) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* r = engine.CreateObject("a")->AddComponent<Runner>();
  engine.RunFrames(1);
  (void)r->StartRoutine(r->Frames());
  engine.RunFrames(3);
  // f0 is written inside StartRoutine, after frame 1. NextFrame resumes in frame 2 and EndOfFrame
  // later in that same frame. By then frame 2 has run its fixed steps, so NextFixedStep has to
  // wait for frame 3.
  EXPECT_EQ(r->steps, (std::vector<std::string>{"f0", "f1@2", "eof@2", "fixed@3"}));
}

TEST(Routines, ConditionIsCheckedEachFrame) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* r = engine.CreateObject("a")->AddComponent<Runner>();
  (void)r->StartRoutine(r->Until());
  engine.RunFrames(5);
  EXPECT_TRUE(r->steps.empty());
  // Setting the flag wakes nothing by itself. The condition is polled by the frame loop, so the
  // routine resumes in frame 6, the first to find it true.
  r->flag = true;
  engine.RunFrames(1);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"flag@6"}));
}

TEST(Routines, ChildRoutinesRunToTheirEndAndPassExceptionsUp) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* r = engine.CreateObject("a")->AddComponent<Runner>();
  (void)r->StartRoutine(r->Parent());
  engine.RunFrames(5);
  // Child(2) takes two frames, Child(0) none and Thrower one, so five frames are enough. The
  // exception was caught by the parent, which then ended normally.
  EXPECT_EQ(r->steps, (std::vector<std::string>{"child done", "parent after child", "child done",
                                                "parent after instant child", "caught boom"}));
  EXPECT_EQ(r->RoutineCount(), 0u);
}

TEST(Routines, UncaughtExceptionIsLoggedAndEndsTheRoutine) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::LogCapture log;
  auto* r = engine.CreateObject("a")->AddComponent<Runner>();
  (void)r->StartRoutine(r->Thrower());
  engine.RunFrames(2);
  EXPECT_TRUE(log.Contains(LogType::kException, "boom"));
  EXPECT_EQ(r->RoutineCount(), 0u);
}

TEST(Routines, RealSecondsIgnoreTheTimeScale) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  // With a scale of 0 game time stands still, so the one-second wait on game time cannot end,
  // while the wait on real time is over before 1.1 s have passed.
  engine.SetTimeScale(0.0);
  auto* r = engine.CreateObject("a")->AddComponent<Runner>();
  (void)r->StartRoutine(r->Real(1.0));
  RoutineHandle game = r->StartRoutine(r->Seconds(1.0));
  engine.Advance(1.1);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"begin", "real"}));
  EXPECT_TRUE(r->IsRunning(game));
}

TEST(Routines, StopByHandleNameAndAll) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  auto* r = engine.CreateObject("a")->AddComponent<Runner>();
  RoutineHandle a = r->StartRoutine(r->Seconds(1), "a");
  (void)r->StartRoutine(r->Seconds(1), "b");
  (void)r->StartRoutine(r->Seconds(1), "b");
  (void)r->StartRoutine(r->Seconds(1), "c");
  EXPECT_EQ(r->alive_guards, 4);
  r->StopRoutine(a);
  EXPECT_EQ(r->alive_guards, 3);  // the frame and its locals are gone at once
  // A name stops each routine started under it, here both of them, so the count falls from 3 to 1
  // and leaves "c".
  r->StopRoutine("b");
  EXPECT_EQ(r->alive_guards, 1);
  r->StopAllRoutines();
  EXPECT_EQ(r->alive_guards, 0);
  engine.Advance(2);
  EXPECT_EQ(r->steps.size(), 4u);  // four "begin", no "after"
}

TEST(Routines, EndOnDeactivationButNotOnDisable) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* o = engine.CreateObject("a");
  auto* r = o->AddComponent<Runner>();
  RoutineHandle h = r->StartRoutine(r->Seconds(1));
  r->SetEnabled(false);
  EXPECT_TRUE(r->IsRunning(h));
  engine.Advance(1.1);
  // Started at time 0, the wait of 1 s ends on frame 30, even though the component was disabled
  // throughout.
  EXPECT_EQ(r->steps.back(), "after 30");

  h = r->StartRoutine(r->Seconds(1));
  // Deactivating the object ends its routines and frees their frames at once. The last step stays
  // "begin" however long the engine then runs.
  o->SetActive(false);
  EXPECT_FALSE(r->IsRunning(h));
  EXPECT_EQ(r->alive_guards, 0);
  engine.Advance(2);
  EXPECT_EQ(r->steps.back(), "begin");
  EXPECT_FALSE(r->StartRoutine(r->Seconds(1)).Valid());  // not started on an inactive object
  EXPECT_EQ(r->alive_guards, 0);
}

TEST(Routines, NoResumeAfterTheOwnerIsDestroyed) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* o = engine.CreateObject("a");
  auto* r = o->AddComponent<Runner>();
  int guards_seen = 0;
  (void)r->StartRoutine(r->Seconds(0.2));
  (void)r->StartRoutine(r->Parent());
  (void)r->StartRoutine(r->Until());
  guards_seen = r->alive_guards;
  // One guard for three routines: Seconds is the one that holds a Guard. The other two are there
  // to leave a frame wait and a condition wait pending when the owner goes.
  EXPECT_EQ(guards_seen, 1);
  engine.Destroy(o);
  engine.Advance(1);  // would crash or be caught by the sanitizers if a frame were resumed
  // The component was deleted with its object, so the check asks the scheduler and does not touch
  // r.
  EXPECT_EQ(engine.scheduler().FindRecord(1), nullptr);
}

TEST(Routines, RoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  class SelfStopper : public Component {
   public:
    int after = 0;
    Routine Run() {
      // Runs inside StartRoutine, while the routine itself is on the stack, so its frame cannot be
      // freed right here as it is for a waiting routine. It goes on to the co_await and ends
      // there, before StartRoutine returns. Activating the object again does not bring it back.
      GetGameObject()->SetActive(false);
      co_await NextFrame();
      ++after;
    }
  };
  auto* s = engine.CreateObject("a")->AddComponent<SelfStopper>();
  RoutineHandle h = s->StartRoutine(s->Run());
  EXPECT_FALSE(s->IsRunning(h));
  s->GetGameObject()->SetActive(true);
  engine.RunFrames(3);
  EXPECT_EQ(s->after, 0);
  EXPECT_EQ(s->RoutineCount(), 0u);
}

TEST(Routines, WakerResumesOnceAndNotAfterDestruction) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  class External : public Component {
   public:
    // Stands in for an outside event source: it makes the routine suspend and hands out a waker
    // tied to this one wait.
    struct Awaiter {
      explicit Awaiter(RoutineWaker* out) : out_(out) {}
      bool await_ready() const noexcept { return false; }
      void await_suspend(Routine::Handle h) { *out_ = RoutineWaker::ForSuspending(h); }
      void await_resume() const noexcept {}
      RoutineWaker* out_;
    };
    RoutineWaker waker;
    int resumed = 0;
    Routine Run() {
      co_await Awaiter(&waker);
      ++resumed;
      co_await WaitSeconds(100);
    }
  };
  GameObject* o = engine.CreateObject("a");
  auto* e = o->AddComponent<External>();
  (void)e->StartRoutine(e->Run());
  // A copy, because the component that holds the original is deleted below while w is used once
  // more.
  RoutineWaker w = e->waker;
  w.Wake();
  w.Wake();  // stale: the routine now waits for something else
  // No frame has run, so Wake resumed the routine directly. It now waits in WaitSeconds(100),
  // which the second Wake must not cut short.
  EXPECT_EQ(e->resumed, 1);
  engine.Destroy(o);
  engine.RunFrames(1);
  w.Wake();  // owner gone: nothing happens
}

// --- scenes ---

TEST(Scenes, LoadTakesEffectAfterTheFrameAndKeptObjectsSurvive) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  engine.RegisterScene("First", 0, [&](Engine& e) {
    e.CreateObject("first-object")->AddComponent<Recorder>(&j, "first");
    GameObject* keeper = e.CreateObject("keeper");
    keeper->AddComponent<Recorder>(&j, "keeper");
    e.KeepAcrossLoads(keeper);
  });
  engine.RegisterScene("Second", 1, [&](Engine& e) {
    e.CreateObject("second-object")->AddComponent<Recorder>(&j, "second");
  });

  class Loader : public Component {
   public:
    void OnFrame() override {
      if (GetEngine().Time().frame_count == 2) {
        GetEngine().LoadScene(1);
        // Read right after the request and inside the same frame: the old scene must still be
        // whole for the components that have yet to run.
        still_there = GetEngine().FindObject("first-object") != nullptr &&
                      GetEngine().ActiveSceneName() == "First";
      }
    }
    bool still_there = false;
  };

  engine.LoadSceneNow("First");
  EXPECT_EQ(engine.ActiveSceneName(), "First");
  // Builders set fields before creation: both objects were made before any OnCreate.
  EXPECT_EQ(j, (Journal{"first:Create", "first:Enable", "keeper:Create", "keeper:Enable"}));
  // Put on the kept object, so that the loader outlives the load it asks for and its flag can be
  // read afterwards.
  auto* loader = engine.FindObject("keeper")->AddComponent<Loader>();
  engine.RunFrames(2);
  EXPECT_TRUE(loader->still_there);
  EXPECT_EQ(engine.ActiveSceneName(), "Second");
  EXPECT_EQ(engine.FindObject("first-object"), nullptr);
  EXPECT_NE(engine.FindObject("keeper"), nullptr);
  EXPECT_NE(engine.FindObject("second-object"), nullptr);
  EXPECT_NE(std::find(j.begin(), j.end(), "first:Destroyed"), j.end());
  EXPECT_EQ(std::find(j.begin(), j.end(), "keeper:Destroyed"), j.end());
}

TEST(Scenes, UnknownSceneIsLoggedAndIgnored) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::LogCapture log;
  engine.LoadScene("Nowhere");
  engine.LoadScene(7);
  // Neither the unknown name nor the unknown index stops the frame; each is logged as one error.
  engine.RunFrames(1);
  EXPECT_EQ(engine.ActiveSceneName(), "");
  EXPECT_EQ(log.Count(LogType::kError, "cannot load scene"), 2u);
}

TEST(Find, SkipsInactiveObjectsButNotDisabledComponents) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* hidden = engine.CreateObject("target");
  hidden->AddComponent<Recorder>(&j, "hidden");
  hidden->SetActive(false);
  GameObject* shown = engine.CreateObject("target");
  auto* shown_r = shown->AddComponent<Recorder>(&j, "shown");
  shown_r->SetEnabled(false);
  GameObject* nested_parent = engine.CreateObject("box");
  engine.CreateObject("inner", nested_parent)->AddComponent<Recorder>(&j, "inner");
  nested_parent->SetActive(false);

  // The hidden object has the same name and was made first, yet the lookup passes over it. Of the
  // three recorders one is found: hidden and inner sit on inactive objects, while the disabled one
  // still counts. Activating the box adds inner, which makes two.
  EXPECT_EQ(engine.FindObject("target"), shown);
  EXPECT_EQ(engine.FindComponent<Recorder>(), shown_r);
  EXPECT_EQ(engine.FindComponents<Recorder>().size(), 1u);
  EXPECT_EQ(engine.FindObject("inner"), nullptr);
  nested_parent->SetActive(true);
  EXPECT_NE(engine.FindObject("inner"), nullptr);
  EXPECT_EQ(engine.FindComponents<Recorder>().size(), 2u);
}

TEST(Templates, InstantiateBuildsUnderAParentBeforeCreation) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  // The builder runs to its end before creation starts, as in a creation batch. That is why
  // "built" comes ahead of bg:Create although AddComponent is called first.
  engine.resources().Add<Template>("Background", std::make_shared<Template>([&](GameObject& root) {
    root.AddComponent<Recorder>(&j, "bg");
    j.push_back("built");
  }));
  GameObject* parent = engine.CreateObject("panel");
  // Gives the new object a sibling to be moved ahead of; alone under the parent it would be first
  // anyway.
  engine.CreateObject("existing", parent);
  GameObject* bg = engine.Instantiate("Background", parent);
  ASSERT_NE(bg, nullptr);
  bg->SetAsFirstSibling();
  EXPECT_EQ(parent->Children().front().get(), bg);
  EXPECT_EQ(j, (Journal{"built", "bg:Create", "bg:Enable"}));
  EXPECT_EQ(engine.Instantiate("Nothing", parent), nullptr);
}

TEST(MainThreadHandOff, TasksFromOtherThreadsRunInTheFrame) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  // A plain int is enough: the worker only posts the tasks, and the increments run on the main
  // thread inside RunFrames.
  int ran = 0;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) engine.PostToMain([&] { ++ran; });
  });
  worker.join();
  EXPECT_EQ(ran, 0);
  engine.RunFrames(1);
  EXPECT_EQ(ran, 100);
}

TEST(Dump, ShowsObjectsFlagsAndComponents) {
  Journal j;  // outlives the engine, whose teardown still notifies
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* a = engine.CreateObject("Canvas");
  GameObject* b = engine.CreateObject("Panel", a);
  b->SetActive(false);
  b->AddComponent<Recorder>(&j)->SetEnabled(false);
  const std::string dump = engine.DumpScenes();
  // A root is printed without indent, a child two spaces in, with its flag after the name. The
  // newline in the pattern makes sure that the active Canvas carries no flag.
  EXPECT_NE(dump.find("Canvas\n"), std::string::npos);
  EXPECT_NE(dump.find("  Panel [inactive]\n"), std::string::npos);
  // The type name is spelled as the GCC and Clang demanglers print it; a toolchain that names
  // unnamed namespaces otherwise would not match.
  EXPECT_NE(dump.find("<engine::(anonymous namespace)::Recorder> [disabled]"), std::string::npos);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(WorkerPool, JobsRunOffTheMainThreadAndHandResultsBack) {
  EngineOptions options;
  options.run_worker_jobs_inline = false;
  testing::TestEngine test_engine(options);
  Engine& engine = *test_engine;
  // Atomic because worker threads write it, while results is changed by tasks on the main thread
  // alone.
  std::atomic<bool> off_main{false};
  int results = 0;
  for (int i = 0; i < 10; ++i) {
    engine.PostToWorker([&] {
      off_main = !engine.IsMainThread();
      engine.PostToMain([&] { ++results; });
    });
  }
  // Results arrive only when a frame drains the main queue, so the test has to keep running
  // frames. The limit of 2000 rounds, with a sleep of at least 1 ms in each, turns a lost job into
  // a failed check instead of a hang.
  for (int i = 0; i < 2000 && results < 10; ++i) {
    engine.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(results, 10);
  EXPECT_TRUE(off_main);
}

TEST(WorkerPool, EngineTeardownWithQueuedJobsIsSafe) {
  EngineOptions options;
  options.run_worker_jobs_inline = false;
  // Held by pointer so that the test picks the moment of teardown.
  auto test_engine = std::make_unique<testing::TestEngine>(options);
  Engine* engine = &**test_engine;
  for (int i = 0; i < 100; ++i) {
    // A hundred jobs of at least 200 microseconds are 20 ms of work for one thread, so teardown is
    // likely to meet jobs still queued or running. Each uses the engine through a raw pointer and
    // posts to its main queue, which therefore has to outlive the pool's threads. There is no
    // check: the test passes by coming through the teardown.
    engine->PostToWorker([engine] {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      engine->PostToMain([] {});
    });
  }
  test_engine.reset();  // joins the pool: no job runs against a gone engine
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Faults, AnExceptionInANotificationIsLoggedAndTheFrameGoesOn) {
  class Faulty : public Component {
   public:
    void OnFrame() override { throw std::runtime_error("faulty frame"); }
  };
  class Counter : public Component {
   public:
    void OnCreate() override {
      // The delayed call due at 0.1 s fires on frame 3, well within the five frames run below.
      RegisterMethod("Boom", [] { throw std::runtime_error("faulty call"); });
    }
    void OnFrame() override { ++frames; }
    int frames = 0;
  };
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::LogCapture log;
  engine.CreateObject("a")->AddComponent<Faulty>();
  auto* counter = engine.CreateObject("b")->AddComponent<Counter>();
  counter->Invoke("Boom", 0.1);
  engine.PostToMain([] { throw std::runtime_error("faulty hand-off"); });
  engine.RunFrames(5);
  // Five frames counted and five faults logged: the throwing component neither cuts the frame
  // short for its neighbour nor is dropped after its first fault.
  EXPECT_EQ(counter->frames, 5);
  EXPECT_EQ(log.Count(LogType::kException, "faulty frame"), 5u);
  EXPECT_TRUE(log.Contains(LogType::kException, "faulty call"));
  EXPECT_TRUE(log.Contains(LogType::kException, "faulty hand-off"));
}

}  // namespace
}  // namespace engine
