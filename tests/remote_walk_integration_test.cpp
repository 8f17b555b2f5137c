// A television remote alone (four directions, OK, Back; the remote seen as a gamepad) walks
// every screen of both profiles against the simulator over loopback HTTP.
#include <gtest/gtest.h>

#include <string>

#include "carousel/Vantrelle_Scroll.h"
#include "engine/input/input_system.h"
#include "engine/input/tv_remote.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LocalWebServer.h"
#include "kiosk/ShowUserInfo.h"
#include "relays/JoyUIBoxstickInput.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using engine::input::InputSystem;
using engine::input::RemoteKey;
using engine::input::TvRemote;
using testing::KioskHarness;

class RemoteWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    InputSystem::Instance().Reset();
    JoyUIBoxstickInput::ResetSharedStateForTesting();
    k.sim.GenerateCatalogue({.games = 30, .device_number = "3005"});  // category 0: 3 games
    k.sim.State().SetLauncherPackage(engine::testing::RecordingHost::kDefaultPackageName);
    k.engine().settings().SetString("Input", "Joystick");
  }
  void TearDown() override {
    InputSystem::Instance().Reset();
    JoyUIBoxstickInput::ResetSharedStateForTesting();
  }

  void Tap(RemoteKey key) {
    remote().PressKey(key);
    k.engine().RunFrames(3);
    remote().ReleaseKey(key);
    k.engine().RunFrames(3);
  }
  void Hold(RemoteKey key) {
    remote().PressKey(key);
    k.engine().Advance(TvRemote::kLongPressSeconds + 0.2);
    remote().ReleaseKey(key);
    k.engine().RunFrames(3);
  }
  TvRemote& remote() {
    if (remote_ == nullptr) remote_ = &InputSystem::Instance().AddTvRemote();
    return *remote_;
  }
  bool InScene(const std::string& name) { return k.InScene(name); }
  bool Shown(const char* object) { return k.Shown(object); }
  bool ExitDialogOpen() { return k.ExitDialogOpen(); }
  // From "Main": a paid session, a game launched from the carousel, the exit dialog confirmed.
  void PlayAndLeave() {
    k.sim.State().StartSessionFor(GameNetwork::GetMacAddress(), 600);
    ASSERT_TRUE(InScene("Game"));
    k.engine().Advance(10);
    ASSERT_TRUE(k.HelpClosed());
    ASSERT_TRUE(k.RunUntil([&] {
      Vantrelle_Scroll* strip = Vantrelle_Scroll::instance.Get();
      return strip != nullptr && strip->buttons.size() == 3 && strip->selectedElementID >= 0;
    }));
    Tap(RemoteKey::kRight);  // the next tile
    Tap(RemoteKey::kOk);     // OK on the tile already selected launches its game
    ASSERT_TRUE(k.RunUntil([&] { return k.host->Count("StartOtherActivityMethod") == 1; }))
        << "a game launched";
    Tap(RemoteKey::kBack);
    ASSERT_TRUE(ExitDialogOpen()) << "Back in Game opens the exit dialog";
    Hold(RemoteKey::kOk);
    ASSERT_TRUE(k.RunUntil(
        [&] { return k.sim.Log().CountFor("/api-business/wx/cancellation") == 1; }));
    EXPECT_TRUE(InScene("Main")) << "the confirmed exit ends the session";
  }

  KioskHarness k;
  TvRemote* remote_ = nullptr;
};

TEST_F(RemoteWalk, SetTopBoxFromTheMenuThroughTheKioskScreensAndBack) {
  k.StartKiosk("tvbox", /*agreement_accepted=*/false);
  remote();
  ASSERT_TRUE(k.RunUntil([&] { return JoyUIBoxstickInput::UIMenu.size() == 8; }));
  auto* menu = k.engine().FindComponent<JoyUIBoxstickInput>();
  ASSERT_TRUE(menu->GetIstips());
  Tap(RemoteKey::kOk);  // closes the first-run tip
  ASSERT_FALSE(menu->GetIstips());
  Tap(RemoteKey::kDown);
  Tap(RemoteKey::kDown);
  Tap(RemoteKey::kOk);
  k.engine().Advance(3.2);
  ASSERT_EQ(k.host->Count("startnApk"), 1u) << "a menu entry started through the host";
  EXPECT_EQ(k.host->CallsOf("startnApk")[0].arguments[0], "com.example.app2");

  Tap(RemoteKey::kUp);
  Tap(RemoteKey::kUp);
  Tap(RemoteKey::kOk);  // entry 0: the kiosk screens
  ASSERT_TRUE(InScene("welcome"));
  ASSERT_TRUE(k.RunUntil([&] { return Shown("AgreementPanel"); }));
  Tap(RemoteKey::kOk);
  EXPECT_EQ(k.engine().settings().GetInt("isuserXieyiFirst", 0), 1) << "agreement accepted";
  ASSERT_TRUE(InScene("Main"));
  Tap(RemoteKey::kRight);
  ASSERT_TRUE(InScene("browse")) << "on a first login any release leads on";
  k.engine().Advance(10);
  ASSERT_TRUE(k.HelpClosed());

  // Back to the menu: Back shows the quit panel of "browse", OK held answers it.
  Tap(RemoteKey::kBack);
  ASSERT_TRUE(Shown("appQuit"));
  EXPECT_EQ(k.engine().ActiveSceneName(), "browse");
  Hold(RemoteKey::kOk);
  ASSERT_TRUE(InScene("launcher"));
  k.engine().RunFrames(3);
  EXPECT_EQ(k.engine().FindComponents<GameNetwork>().size(), 1u);
  EXPECT_EQ(k.engine().FindComponents<LocalWebServer>().size(), 1u);
  menu = k.engine().FindComponent<JoyUIBoxstickInput>();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->GetIstips()) << "the first-run tip shows once per process";

  // And through entry 0 again to a game and the exit dialog.
  Tap(RemoteKey::kOk);
  ASSERT_TRUE(InScene("Main"));
  PlayAndLeave();
}

TEST_F(RemoteWalk, KioskFromTheAgreementToAGameAndTheExitDialog) {
  k.StartKiosk("kiosk", /*agreement_accepted=*/false);
  remote();
  ASSERT_TRUE(k.RunUntil([&] { return Shown("AgreementPanel"); }));
  Tap(RemoteKey::kOk);
  EXPECT_EQ(k.engine().settings().GetInt("isuserXieyiFirst", 0), 1);
  ASSERT_TRUE(InScene("Main"));
  Tap(RemoteKey::kRight);
  ASSERT_TRUE(InScene("browse"));
  k.engine().Advance(10);
  ASSERT_TRUE(k.HelpClosed());
  Tap(RemoteKey::kBack);
  EXPECT_FALSE(Shown("appQuit")) << "a kiosk has no way out for a player";
  ASSERT_TRUE(InScene("Main")) << "Back leaves browse for Main";
  PlayAndLeave();
}

}  // namespace
}  // namespace kiosk
