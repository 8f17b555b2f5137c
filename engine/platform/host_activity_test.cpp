#include "engine/platform/host_activity.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

using testing::HostCall;
using testing::RecordingHost;

// Keeps the texts of the host's messages it receives.
class Listener : public Component {
 public:
  // One entry per delivery, so a text delivered twice would show up as two entries.
  std::vector<std::string> received;
  void OnCreate() override {
    // The handler captures this, so it must not be called after the component is gone.
    RegisterMessage(HostBridge::kCallbackMessage,
                    [this](const std::string& text) { received.push_back(text); });
  }
};

// Registers no message, so it must not add to the delivery count.
class Bystander : public Component {};

class HostBridgeTest : public ::testing::Test {
 protected:
  // The installed host is process-wide and would outlive the fixture; left in place, it would
  // break the next test that expects to start without one.
  void TearDown() override { HostBridge::SetCurrentActivity(nullptr); }
  testing::TestEngine test_engine_;
};

TEST_F(HostBridgeTest, HandsOutTheInstalledHostUntilItIsRemoved) {
  EXPECT_EQ(HostBridge::CurrentActivity(), nullptr);
  EXPECT_FALSE(HostBridge::Available());

  auto host = std::make_shared<RecordingHost>();
  HostBridge::SetCurrentActivity(host);
  EXPECT_EQ(HostBridge::CurrentActivity(), host);
  EXPECT_TRUE(HostBridge::Available());

  // This copy shares ownership, so removing the host from the bridge below does not end its life.
  std::shared_ptr<HostActivity> held = HostBridge::CurrentActivity();
  HostBridge::SetCurrentActivity(nullptr);
  EXPECT_EQ(HostBridge::CurrentActivity(), nullptr);
  held->setVolume(2);  // a caller's copy stays usable
  EXPECT_EQ(host->Count("setVolume"), 1u);
}

TEST_F(HostBridgeTest, CallBackReachesEveryListenerOfTheNamedObjectOnly) {
  Engine& engine = *test_engine_;
  GameObject* panel = engine.CreateObject(HostBridge::kCallbackObjectName);
  auto* first = panel->AddComponent<Listener>();
  panel->AddComponent<Bystander>();
  auto* second = panel->AddComponent<Listener>();
  auto* elsewhere = engine.CreateObject("Other")->AddComponent<Listener>();

  RecordingHost host;
  // The panel has three components but two of them registered the message, so the count is 2. The
  // Listener on the other object must stay empty.
  EXPECT_EQ(host.SendCallBack(engine, "0"), 2);
  EXPECT_EQ(first->received, std::vector<std::string>{"0"});
  EXPECT_EQ(second->received, std::vector<std::string>{"0"});
  EXPECT_TRUE(elsewhere->received.empty());

  // Shows that the earlier silence came from the object's name: the same message sent to "Other"
  // does arrive.
  EXPECT_EQ(HostBridge::SendToScene(engine, "Other", HostBridge::kCallbackMessage, "7"), 1);
  EXPECT_EQ(elsewhere->received, std::vector<std::string>{"7"});
}

TEST_F(HostBridgeTest, CallBackWithoutAnActiveTargetIsDropped) {
  Engine& engine = *test_engine_;
  // No object carries the name yet; the send returns 0 instead of failing.
  EXPECT_EQ(HostBridge::SendCallBack(engine, "0"), 0);

  GameObject* panel = engine.CreateObject(HostBridge::kCallbackObjectName);
  auto* listener = panel->AddComponent<Listener>();
  panel->SetActive(false);
  EXPECT_EQ(HostBridge::SendCallBack(engine, "0"), 0);
  EXPECT_TRUE(listener->received.empty());

  // Active again, so that the last 0 can be put down to the destruction and not to the inactive
  // state.
  panel->SetActive(true);
  engine.Destroy(panel);
  // A frame runs first, so the check does not depend on the object vanishing within the Destroy
  // call itself.
  engine.RunFrames(1);
  EXPECT_EQ(HostBridge::SendCallBack(engine, "0"), 0);
}

TEST(RecordingHostTest, RecordsEveryCallInOrderWithItsArguments) {
  RecordingHost host;
  host.SetPackageName("com.kiosk.launcher");
  std::array<std::string, 11> launch;
  for (size_t i = 0; i < launch.size(); ++i) launch[i] = fmt::format("a{}", i + 1);
  InstallIntent intent;
  intent.data = "content://com.kiosk.launcher.fileprovider/files/update.apk";
  intent.flags = InstallIntent::kFlagGrantReadUriPermission;

  host.startnApk("com.game", "/games/a");
  host.setVolume(1);
  host.StartOtherActivityMethod(launch);
  host.restartApplication();
  host.restartApplication(120000);
  host.InstallApk("/data/update.apk");
  EXPECT_EQ(host.getPackageName(), "com.kiosk.launcher");
  host.startActivity(intent);

  const std::vector<HostCall> expected = {
      {"startnApk", {"com.game", "/games/a"}},
      {"setVolume", {"1"}},
      {"StartOtherActivityMethod", {launch.begin(), launch.end()}},
      {"restartApplication", {}},
      {"restartApplication", {"120000"}},
      {"InstallApk", {"/data/update.apk"}},
      {"getPackageName", {}},
      {"startActivity",
       {"android.intent.action.VIEW", intent.data, "application/vnd.android.package-archive", "1"}},
  };
  EXPECT_EQ(host.Calls(), expected);
  EXPECT_EQ(host.Count("restartApplication"), 2u);
}

TEST(RecordingHostTest, FailingCallIsRecordedThenThrowsUntilCleared) {
  RecordingHost host;
  host.Fail("setVolume", "no audio service");
  try {
    host.setVolume(2);
    // Reached just when nothing was thrown; FAIL also leaves the test at once.
    FAIL() << "setVolume did not throw";
  } catch (const HostCallError& e) {
    EXPECT_STREQ(e.what(), "no audio service");
  }
  host.restartApplication();  // other calls are unaffected
  host.StopFailing("setVolume");
  host.setVolume(0);
  // The call that threw is in the log too, with its argument "2", ahead of the later ones.
  EXPECT_EQ(host.Calls(), (std::vector<HostCall>{{"setVolume", {"2"}},
                                                 {"restartApplication", {}},
                                                 {"setVolume", {"0"}}}));
}

}  // namespace
}  // namespace engine
