// The session road worked by input alone: the kiosk against the simulator over loopback HTTP,
// driven only through the virtual gamepad, keyboard or remote of the input system.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input_system.h"
#include "engine/input/tv_remote.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ShowUserInfo.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using engine::input::InputDevice;
using engine::input::InputSystem;
using engine::input::RemoteKey;
using engine::input::TvRemote;
using testing::KioskHarness;

class InputRoad : public ::testing::Test {
 protected:
  void SetUp() override { InputSystem::Instance().Reset(); }
  void TearDown() override { InputSystem::Instance().Reset(); }

  // Starts a first run (agreement not yet accepted) in the given input mode ("" for none).
  void Start(const std::string& mode) {
    // Category 0 holds games 1, 14 and 27.
    k.sim.GenerateCatalogue({.games = 30, .device_number = "3004"});
    if (!mode.empty()) k.engine().settings().SetString("Input", mode);
    k.StartKiosk("kiosk", /*agreement_accepted=*/false);
  }
  bool InScene(const std::string& name) { return k.InScene(name); }
  // A press held for a few frames, then the release, then a few frames for what it leads to.
  void Tap(InputDevice& device, const char* control) {
    device.Press(control);
    k.engine().RunFrames(3);
    device.Release(control);
    k.engine().RunFrames(3);
  }
  void Tap(TvRemote& remote, RemoteKey key) {
    remote.PressKey(key);
    k.engine().RunFrames(3);
    remote.ReleaseKey(key);
    k.engine().RunFrames(3);
  }
  void Hold(TvRemote& remote, RemoteKey key) {
    remote.PressKey(key);
    k.engine().Advance(TvRemote::kLongPressSeconds + 0.2);
    remote.ReleaseKey(key);
    k.engine().RunFrames(3);
  }
  bool AgreementShown() { return k.AgreementShown(); }
  bool ExitDialogOpen() { return k.ExitDialogOpen(); }
  // Into "Game" with a paid session and its strip of three tiles, the first selected; the
  // help picture of a first carousel scene has closed.
  void IntoPaidSession() {
    ASSERT_TRUE(InScene("Main"));
    k.sim.State().StartSessionFor(GameNetwork::GetMacAddress(), 600);
    ASSERT_TRUE(InScene("Game"));
    ASSERT_TRUE(k.RunUntil([&] {
      Vantrelle_Scroll* strip = Vantrelle_Scroll::instance.Get();
      return strip != nullptr && strip->buttons.size() == 3 && strip->selectedElementID == 0;
    }));
    k.engine().Advance(10);
    ASSERT_TRUE(k.HelpClosed());
  }
  int Selected() {
    Vantrelle_Scroll* strip = Vantrelle_Scroll::instance.Get();
    return strip != nullptr ? strip->selectedElementID : -2;
  }

  KioskHarness k;
};

TEST_F(InputRoad, GamepadFromAgreementToLaunchAndBackToMain) {
  Start("Joystick");
  auto& pad = InputSystem::Instance().AddGamepad();
  ASSERT_TRUE(k.RunUntil([&] { return AgreementShown(); }));
  Tap(pad, "buttonEast");
  EXPECT_TRUE(AgreementShown()) << "B never accepts";
  Tap(pad, "buttonSouth");
  EXPECT_EQ(k.engine().settings().GetInt("isuserXieyiFirst", 0), 1);
  IntoPaidSession();

  // Two steps right, to the third tile, and A launches it.
  Tap(pad, "dpad/right");
  Tap(pad, "dpad/right");
  ASSERT_EQ(Selected(), 2);
  Tap(pad, "buttonSouth");
  ASSERT_EQ(k.host->Count("StartOtherActivityMethod"), 1u);
  const auto arguments = k.host->CallsOf("StartOtherActivityMethod")[0].arguments;
  ASSERT_EQ(arguments.size(), 11u);
  EXPECT_EQ(arguments[1], "tenant-027");
  EXPECT_EQ(arguments[7], GameNetwork::GetMacAddress());
  ASSERT_TRUE(k.RunUntil(
      [&] { return k.sim.Log().CountFor("/api-business/wx/updategameinfohandle") == 1; }));

  ASSERT_FALSE(ExitDialogOpen());
  Tap(pad, "buttonEast");
  ASSERT_TRUE(ExitDialogOpen()) << "B in Game opens the exit dialog";
  Tap(pad, "buttonWest");
  ASSERT_FALSE(ExitDialogOpen()) << "X cancels it";
  Tap(pad, "buttonEast");
  Tap(pad, "buttonNorth");
  ASSERT_TRUE(k.RunUntil(
      [&] { return k.sim.Log().CountFor("/api-business/wx/cancellation") == 1; }));
  EXPECT_TRUE(InScene("Main")) << "the confirmed exit ends the session";
}

TEST_F(InputRoad, KeyboardFromAgreementToTheExitDialog) {
  Start("");  // the default mode
  auto& keys = InputSystem::Instance().AddKeyboard();
  ASSERT_TRUE(k.RunUntil([&] { return AgreementShown(); }));
  Tap(keys, "q");
  EXPECT_EQ(k.engine().settings().GetInt("isuserXieyiFirst", 0), 1) << "any key accepts";
  IntoPaidSession();
  EXPECT_EQ(k.engine().settings().GetString("Input"), "Keyboard");

  Tap(keys, "rightArrow");
  Tap(keys, "rightArrow");
  EXPECT_EQ(Selected(), 2);
  Tap(keys, "leftArrow");
  EXPECT_EQ(Selected(), 1);
  for (const char* key : {"enter", "space", "a"}) Tap(keys, key);
  EXPECT_EQ(k.host->Count("StartOtherActivityMethod"), 0u) << "no key launches";
  Tap(keys, "downArrow");
  EXPECT_EQ(GameNetwork::isDoules, 1);
  Tap(keys, "upArrow");
  Tap(keys, "upArrow");
  EXPECT_EQ(GameNetwork::isDoules, 13) << "up from the first category wraps to the last tab";
  Tap(keys, "escape");
  ASSERT_TRUE(ExitDialogOpen()) << "Esc acts as B";
  Tap(keys, "y");
  ASSERT_TRUE(k.RunUntil(
      [&] { return k.sim.Log().CountFor("/api-business/wx/cancellation") == 1; }));
  EXPECT_TRUE(InScene("Main"));
}

// A remote alone (four directions, OK, Back) in the gamepad mode.
TEST_F(InputRoad, RemoteAloneWorksEveryScreen) {
  Start("Joystick");
  TvRemote& remote = InputSystem::Instance().AddTvRemote();
  ASSERT_TRUE(k.RunUntil([&] { return AgreementShown(); }));
  Tap(remote, RemoteKey::kOk);
  ASSERT_TRUE(InScene("Main"));
  Tap(remote, RemoteKey::kRight);
  ASSERT_TRUE(InScene("browse")) << "on a first login any release leads on";
  k.engine().Advance(10);
  ASSERT_TRUE(k.HelpClosed());
  Tap(remote, RemoteKey::kBack);
  ASSERT_TRUE(InScene("Main")) << "Back leaves browse for Main";
  IntoPaidSession();

  Tap(remote, RemoteKey::kLeft);
  ASSERT_EQ(Selected(), 2) << "left from the first tile wraps to the last";
  Tap(remote, RemoteKey::kOk);
  EXPECT_EQ(k.host->Count("StartOtherActivityMethod"), 1u) << "OK launches the selected tile";
  Tap(remote, RemoteKey::kBack);
  ASSERT_TRUE(ExitDialogOpen());
  Hold(remote, RemoteKey::kBack);
  ASSERT_FALSE(ExitDialogOpen()) << "holding Back cancels the exit dialog";
  Tap(remote, RemoteKey::kBack);
  Hold(remote, RemoteKey::kOk);
  ASSERT_TRUE(k.RunUntil(
      [&] { return k.sim.Log().CountFor("/api-business/wx/cancellation") == 1; }));
  EXPECT_TRUE(InScene("Main")) << "holding OK confirms it";
}

}  // namespace
}  // namespace kiosk
