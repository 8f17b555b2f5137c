/*
 * Checks the desktop host against real test engines: what it logs, when a started game returns,
 * and how a restart request becomes a plan. Engine time is moved by hand with Advance, so waits of
 * many seconds are stepped through exactly. The host finds the engine through Engine::Current() at
 * each call, which is why tests can replace the engine under a living host. No test lets
 * ExecRestart reach the exec, which would replace the test process.
 */
#include "app/desktop_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"

namespace app {
namespace {

using engine::LogType;
using engine::testing::LogCapture;

// Stands in for the session panel: keeps the host's messages.
class Panel : public engine::Component {
 public:
  std::vector<std::string> received;
  void OnCreate() override {
    RegisterMessage(engine::HostBridge::kCallbackMessage,
                    [this](const std::string& text) { received.push_back(text); });
  }
};

// The value at index 2 is the one the host must mask; the others may appear in the log as they
// are.
std::array<std::string, 11> LaunchArguments() {
  return {"t0", "tenant", "s3cret", "chan", "7_abc", "g1", "720p", "abc", "1080p", "chan", "1"};
}

class DesktopHostTest : public ::testing::Test {
 protected:
  engine::Engine& engine() { return *test_engine_; }
  Panel* AddPanel() {
    // The object must carry this name, because the host's message is addressed to an object by
    // name.
    engine::GameObject* object = engine().CreateObject(engine::HostBridge::kCallbackObjectName);
    return object->AddComponent<Panel>();
  }

  engine::testing::TestEngine test_engine_;
  DesktopHost host_{DesktopHostOptions{.argv = {"/usr/bin/kiosk", "run", "--offline"}}};
};

TEST_F(DesktopHostTest, LogsEveryCallAndKeepsTheGameSecretOut) {
  LogCapture log;
  host_.startnApk("com.game", "/games/a");
  host_.setVolume(2);
  host_.InstallApk("/data/update.apk");
  EXPECT_EQ(host_.getPackageName(), "com.kiosk.launcher");
  host_.startActivity(engine::InstallIntent{});
  host_.StartOtherActivityMethod(LaunchArguments());
  for (const char* line : {"host: startnApk(com.game, /games/a)", "host: setVolume(2)",
                           "host: InstallApk(/data/update.apk)", "host: getPackageName()",
                           "host: startActivity(android.intent.action.VIEW",
                           "host: StartOtherActivityMethod(t0, tenant, ***, chan"}) {
    // The lines are only beginnings: the host logs getPackageName() with the returned name behind
    // it, for example.
    EXPECT_TRUE(log.Contains(LogType::kInfo, line)) << line;
  }
  // Searches everything captured, so the secret may not turn up in another line either.
  EXPECT_EQ(log.Count(LogType::kInfo, "s3cret"), 0u);
  EXPECT_FALSE(host_.RestartRequested());
}

TEST_F(DesktopHostTest, StartedGameReturnsAfterItsTimeEvenAcrossASceneLoad) {
  engine().RegisterScene("Game", 0, [](engine::Engine& e) {
    e.CreateObject(engine::HostBridge::kCallbackObjectName)->AddComponent<Panel>();
  });
  engine().LoadSceneNow("Game");
  engine().RunFrames(1);
  // The host has default options, so the game is due 10 s from here.
  host_.StartOtherActivityMethod(LaunchArguments());
  engine().Advance(5.0);
  engine().LoadScene("Game");  // a fresh panel; the timer is kept
  // 5.0 + 4.8 = 9.8 s, just short of the 10 s. The 0.3 s further down makes 10.1 s and brings the
  // message.
  engine().Advance(4.8);
  // Looked up only now, because the load replaced the panel that was there when the game started.
  Panel* panel = engine().FindComponent<Panel>();
  EXPECT_TRUE(panel->received.empty());
  engine().Advance(0.3);
  EXPECT_EQ(panel->received, std::vector<std::string>{"0"});
  // One start must give one message, however long the engine runs on.
  engine().Advance(20.0);
  EXPECT_EQ(panel->received.size(), 1u);
}

TEST_F(DesktopHostTest, PendingReturnDiesWithItsEngine) {
  host_.StartOtherActivityMethod(LaunchArguments());
  // Destroys the first engine together with its timer, whose message was still due. 15 s on the
  // next engine is more than the 10 s, so a surviving timer would show.
  engine::Engine& next = test_engine_.Restart();
  Panel* panel = AddPanel();
  next.Advance(15.0);
  EXPECT_TRUE(panel->received.empty());

  // The host's weak reference to the old timer is empty by now, so this call has to create another
  // one.
  host_.StartOtherActivityMethod(LaunchArguments());  // a new timer on the new engine
  next.Advance(10.1);
  EXPECT_EQ(panel->received, std::vector<std::string>{"0"});
}

TEST_F(DesktopHostTest, BothRestartFormsStopTheEngineForARestartWithTheSameCommandLine) {
  for (bool timed : {false, true}) {
    SCOPED_TRACE(timed);
    DesktopHost host(DesktopHostOptions{.argv = {"/usr/bin/kiosk", "run"}});
    // Each form needs its own engine, since the one before has already been asked to quit.
    engine::Engine& e = test_engine_.Restart();
    if (timed) {
      host.restartApplication(120000);
    } else {
      host.restartApplication();
    }
    EXPECT_TRUE(host.RestartRequested());
    EXPECT_TRUE(e.QuitRequested());
    EXPECT_EQ(host.SavedArgv(), (std::vector<std::string>{"/usr/bin/kiosk", "run"}));
  }
}

// With now at 100, a 120 s delay and an end at 160 leave 160 - 220 = -60, so there is no restart,
// only a wait of 60 s. The untimed form leaves 160 - 105 = 55: the old "--for" and its value are
// dropped and "--for 55.000" goes to the end, behind "--offline".
TEST(DesktopHostRestart, TheAskedDelayIsWaitedAndARunBoundedByForEndsOnTime) {
  struct Case {
    const char* name;
    std::optional<int> time;          // restartApplication(time), or without a time
    std::vector<std::string> argv;
    std::optional<double> run_end;    // now is 100
    bool restart;
    double wait;
    std::vector<std::string> new_argv;
  } cases[] = {
      {"timed, open run", 120000, {"kiosk", "run"}, std::nullopt, true, 120.0, {"kiosk", "run"}},
      {"untimed, open run", std::nullopt, {"kiosk", "run"}, std::nullopt, true, 5.0, {"kiosk", "run"}},
      {"timed, the run ends first", 120000, {"kiosk", "run", "--for", "60"}, 160.0, false, 60.0, {}},
      {"untimed, what is left is passed on", std::nullopt, {"kiosk", "run", "--for", "60", "--offline"}, 160.0,
       true, 5.0, {"kiosk", "run", "--offline", "--for", "55.000"}},
      {"--for= form replaced", 1000, {"kiosk", "run", "--for=30"}, 130.0, true, 1.0,
       {"kiosk", "run", "--for", "29.000"}},
      {"negative time", -5, {"kiosk", "run"}, std::nullopt, true, 0.0, {"kiosk", "run"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh engine per case, so that the restart request has a current engine to quit.
    engine::testing::TestEngine e;
    DesktopHost host(DesktopHostOptions{.argv = c.argv});
    if (c.time) {
      host.restartApplication(*c.time);
      // This form alone would ask for 5 s. In the case with -5 the first delay is 0 and must stay
      // 0, so it is the request flag that decides, not whether a delay is set.
      host.restartApplication();  // a later request does not shorten the first one's delay
    } else {
      host.restartApplication();
    }
    const RestartPlan plan = host.PlanRestart(100.0, c.run_end);
    EXPECT_EQ(plan.restart, c.restart);
    EXPECT_DOUBLE_EQ(plan.wait_seconds, c.wait);
    // When the run ends first, no process is started and the plan's command line has no use, so it
    // is not compared.
    if (c.restart) {
      EXPECT_EQ(plan.argv, c.new_argv);
    }
  }
}

TEST(DesktopHostRestart, WithoutACommandLineTheRestartFails) {
  DesktopHost host(DesktopHostOptions{});
  // An empty command line makes ExecRestart return before the exec, which is what lets this run
  // inside a test.
  EXPECT_EQ(host.ExecRestart(), 1);
}

}  // namespace
}  // namespace app
