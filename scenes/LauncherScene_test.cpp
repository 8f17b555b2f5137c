// The launcher scene the set-top-box profile starts with, and the way back to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/input/input_system.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LocalWebServer.h"
#include "kiosk/ObjectShake.h"
#include "relays/JoyUIBoxstickInput.h"
#include "scenes/KioskScenes.h"

namespace scenes {
namespace {

using engine::testing::FakeResponse;
using engine::testing::RecordingHost;
using kiosk::GameNetwork;
using kiosk::JoyUIBoxstickInput;

// Runs the set-top-box profile against prepared network replies and a host that records its calls.
// SetUp puts the settings, replies and input system in place before a test loads a scene, and
// TearDown clears the state shared across the process. Tests go through Load, work the menu by
// direct calls or by keyboard keys, let frames or seconds pass, then check the menu, the active
// scene or the recorded host calls.
constexpr const char* kBackend = "https://backend.test/";
constexpr const char* kContent = "https://content.test/";

class LauncherSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resets come first because the addresses below are written into the same static state.
    GameNetwork::ResetSharedStateForTesting();
    JoyUIBoxstickInput::ResetSharedStateForTesting();
    GameNetwork::serverUrl = kBackend;
    GameNetwork::quorinServerUrl = kContent;
    engine::HostBridge::SetCurrentActivity(host);
    // This id is part of both request addresses below (versionBusiness5.html and Businessid=5), so
    // the three change together.
    engine().settings().SetInt("businessid", 5);
    engine().App().SetVersion("3");
    engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
    // Requests other than the two below stay unanswered, so no other reply can influence a test.
    net().SetDefault(FakeResponse::Never());
    // Same version as the app's own, set above.
    net().Respond(std::string(kContent) + "versionBusiness5.html", FakeResponse::Ok("3"));
    net().Respond(std::string(kBackend) + "api-business/wx/QueryUIGameinfo?Businessid=5",
                  FakeResponse::Ok(R"([{"code":0,"name":"大厅","packageName":"com.kiosk.test",
                                        "path":"","businessid":5},
                                       {"code":1,"name":"影视","packageName":"com.example.tv",
                                        "path":"com.example.tv.Main","businessid":5}])"));
    RegisterKioskScenes(engine(), "tvbox");
    // The input system is one instance for the process: devices of an earlier test are dropped
    // before it is tied to this engine.
    engine::input::InputSystem::Instance().Reset();
    engine::input::InputSystem::Install(engine());
  }
  void TearDown() override {
    engine::input::InputSystem::Instance().Reset();
    engine::HostBridge::SetCurrentActivity(nullptr);
    GameNetwork::ResetSharedStateForTesting();
    JoyUIBoxstickInput::ResetSharedStateForTesting();
  }
  void Load(const std::string& scene) {
    // The scene's objects exist once this returns, but no frame has run yet, which leaves room to
    // change the port first.
    engine().LoadSceneNow(scene);
    // No fixed port in tests: several may run at once.
    for (auto* server : engine().FindComponents<kiosk::LocalWebServer>()) server->port = 0;
    engine().RunFrames(3);
  }

  engine::Engine& engine() { return *test_engine_; }
  engine::testing::FakeTransport& net() { return test_engine_.fake_transport(); }

  engine::testing::TestEngine test_engine_;
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
};

TEST_F(LauncherSceneTest, TheSetTopBoxProfileStartsAtTheMenuWithItsPiecesSet) {
  EXPECT_EQ(FirstScene("tvbox"), kLauncherScene);
  Load(FirstScene("tvbox"));
  EXPECT_EQ(engine().ActiveScene().BuildIndex(), 0);
  auto* menu = engine().FindComponent<JoyUIBoxstickInput>();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->button.size(), 8u);
  for (auto* b : menu->button) EXPECT_NE(b->GetComponent<kiosk::ObjectShake>(), nullptr);
  ASSERT_EQ(menu->tips.size(), 3u);
  EXPECT_TRUE(menu->tips[0]->ActiveSelf());  // the first-run tip
  EXPECT_NE(menu->tip0Text, nullptr);
  EXPECT_NE(menu->timeText, nullptr);
  EXPECT_FALSE(menu->timeTextObj->ActiveSelf());
  // One entry for each row of the reply in SetUp; the menu still has all eight buttons.
  EXPECT_EQ(JoyUIBoxstickInput::UIMenu.size(), 2u);  // the table arrived
  EXPECT_TRUE(GameNetwork::isTVBOX);
  EXPECT_EQ(engine().FindComponents<GameNetwork>().size(), 1u);
}

TEST_F(LauncherSceneTest, EntryZeroOpensTheKioskScreensAndBuildIndexZeroLeadsBackOnce) {
  Load(kLauncherScene);
  auto* menu = engine().FindComponent<JoyUIBoxstickInput>();
  menu->OnClickOpenApp();  // closes the tip
  menu->OnClickOpenApp();
  // Opening an entry is delayed, and 3.5 s outlasts the wait.
  engine().Advance(3.5);
  EXPECT_EQ(engine().ActiveSceneName(), "welcome");

  engine().LoadScene(0);  // the carousel relay's way back on a set-top box
  engine().RunFrames(3);
  EXPECT_EQ(engine().ActiveSceneName(), kLauncherScene);
  // The session object survived the change of scene. BuildLauncher looks for it before adding one;
  // without that check there would be two here.
  EXPECT_EQ(engine().FindComponents<GameNetwork>().size(), 1u);
  EXPECT_EQ(engine().FindComponents<kiosk::LocalWebServer>().size(), 1u);
  // Looked up again, since the earlier pointer belonged to the menu of the scene that was left.
  menu = engine().FindComponent<JoyUIBoxstickInput>();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->GetIstips());  // the tip is shown once per process
  menu->OnClickDp();
  EXPECT_EQ(menu->SelectedPosition(), 1);
}

TEST_F(LauncherSceneTest, TheRemotesKeysWorkTheMenuThroughItsKeyboardRelay) {
  Load(kLauncherScene);
  engine::input::Keyboard& remote = engine::input::InputSystem::Instance().AddKeyboard();
  // Press and release each get a frame of their own, so both changes are seen and handled before
  // the next key or check.
  auto key = [&](const char* control) {
    remote.Press(control);
    engine().RunFrames(1);
    remote.Release(control);
    engine().RunFrames(1);
  };
  auto* menu = engine().FindComponent<JoyUIBoxstickInput>();
  key("downArrow");  // nothing while the first-run tip shows
  EXPECT_EQ(menu->SelectedPosition(), 0);
  key("escape");  // no meaning in the menu
  EXPECT_TRUE(menu->GetIstips());
  key("enter");  // closes the tip
  EXPECT_FALSE(menu->GetIstips());
  key("downArrow");
  key("rightArrow");
  key("upArrow");
  // Down and right both step forward, up steps back: 0, 1, 2, then 1.
  EXPECT_EQ(menu->SelectedPosition(), 1);
  key("leftArrow");
  key("leftArrow");
  // Left steps back too and wraps at the start: 1, 0, then 7, the last of the eight.
  EXPECT_EQ(menu->SelectedPosition(), 7);
  key("rightArrow");
  key("rightArrow");
  // Two steps right went from 7 over 0 to 1, so space confirms entry 1.
  key("space");
  EXPECT_TRUE(menu->tips[2]->ActiveSelf());
  engine().Advance(3.2);
  // Package and path come from the row with code 1 in SetUp's reply. Comparing the whole vector
  // also proves that the app was started just once.
  EXPECT_EQ(host->CallsOf("startnApk"),
            (std::vector<engine::testing::HostCall>{{"startnApk", {"com.example.tv", "com.example.tv.Main"}}}));
}

// The content host fails while the network is up: the banner of the scene asks for the version
// file again after growing waits (1, 2, 4 ... s), not every second, with one restart request.
TEST_F(LauncherSceneTest, AFailingVersionFileIsAskedForAfterGrowingWaitsWithOneRestart) {
  const std::string version_file = std::string(kContent) + "versionBusiness5.html";
  net().Respond(version_file, FakeResponse::Status(500));
  Load(kLauncherScene);
  engine().Advance(125);
  // Asked at 0, 1, 3, 7, 15, 31, 63 and 123 s.
  const size_t asked = net().RequestsTo(version_file).size();
  EXPECT_GE(asked, 7u);
  EXPECT_LE(asked, 9u);
  // The catalogue's own restart after its failures is another matter.
  const auto restarts = host->CallsOf("restartApplication");
  EXPECT_EQ(std::count(restarts.begin(), restarts.end(),
                       engine::testing::HostCall{"restartApplication", {"120000"}}),
            1);
  EXPECT_TRUE(engine().FindComponent<JoyUIBoxstickInput>()->timeTextObj->ActiveSelf());
}

}  // namespace
}  // namespace scenes
