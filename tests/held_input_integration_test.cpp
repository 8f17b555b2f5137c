// A control held while the kiosk changes scene: the kiosk against the simulator over loopback
// HTTP, driven through the virtual gamepad, keyboard or remote. What the player pressed in one
// scene never acts in the next one, nor in the old one on its way out.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "carousel/Vantrelle_Scroll.h"
#include "engine/input/input_system.h"
#include "engine/input/tv_remote.h"
#include "engine/testing/log_capture.h"
#include "kiosk/GameNetwork.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::input::InputSystem;
using engine::input::RemoteKey;
using engine::input::TvRemote;
using testing::KioskHarness;

enum class Device { kGamepad, kKeyboard, kRemote };

// One control of one device: a gamepad or keyboard control path, or a remote key.
struct Held {
  Device device;
  const char* control = "";
  RemoteKey key = RemoteKey::kOk;
};

std::string Name(const Held& held) {
  if (held.device != Device::kRemote) {
    return std::string(held.device == Device::kGamepad ? "gamepad " : "keyboard ") + held.control;
  }
  static const char* const kKeys[] = {"up", "down", "left", "right", "OK", "Back"};
  return std::string("remote ") + kKeys[static_cast<int>(held.key)];
}

class HeldAcrossScenes : public ::testing::Test {
 protected:
  void SetUp() override { InputSystem::Instance().Reset(); }
  void TearDown() override {
    k.reset();
    InputSystem::Instance().Reset();
  }

  // A first run (agreement not yet accepted) in the input mode that `device` works.
  void Start(Device device) {
    k.reset();
    InputSystem::Instance().Reset();
    k = std::make_unique<KioskHarness>();
    k->sim.GenerateCatalogue({.games = 30, .device_number = "3006"});
    const bool keys = device == Device::kKeyboard;
    k->engine().settings().SetString("Input", keys ? "Keyboard" : "Joystick");
    k->StartKiosk("kiosk", /*agreement_accepted=*/false);
    InputSystem& system = InputSystem::Instance();
    pad_ = device == Device::kGamepad ? &system.AddGamepad() : nullptr;
    keys_ = device == Device::kKeyboard ? &system.AddKeyboard() : nullptr;
    remote_ = device == Device::kRemote ? &system.AddTvRemote() : nullptr;
    ASSERT_TRUE(k->RunUntil([&] { return k->AgreementShown(); }));
  }

  void Press(const Held& held) {
    switch (held.device) {
      case Device::kGamepad: pad_->Press(held.control); break;
      case Device::kKeyboard: keys_->Press(held.control); break;
      case Device::kRemote: remote_->PressKey(held.key); break;
    }
  }
  void Release(const Held& held) {
    switch (held.device) {
      case Device::kGamepad: pad_->Release(held.control); break;
      case Device::kKeyboard: keys_->Release(held.control); break;
      case Device::kRemote: remote_->ReleaseKey(held.key); break;
    }
  }
  void Tap(const Held& held) {
    Press(held);
    k->engine().RunFrames(3);
    Release(held);
    k->engine().RunFrames(3);
  }
  // A confirming press on the device of `held`, other than `held` itself.
  static Held Confirm(const Held& held) {
    switch (held.device) {
      case Device::kGamepad: return {Device::kGamepad, "buttonSouth"};
      case Device::kKeyboard: return {Device::kKeyboard, "q"};
      case Device::kRemote: return {Device::kRemote, "", RemoteKey::kOk};
    }
    return held;
  }
  // Frames over `seconds` of virtual time, leaving the network thread time to answer.
  void Settle(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
      k->engine().RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::string Scene() { return k->engine().ActiveSceneName(); }
  // From the agreement to "Main" on a first login.
  void IntoMain(const Held& held) {
    Tap(Confirm(held));
    ASSERT_TRUE(k->InScene("Main"));
    ASSERT_TRUE(GameNetwork::isFirstLogin);
  }
  void StartSession() { k->sim.State().StartSessionFor(GameNetwork::GetMacAddress(), 600); }
  int SessionStartNotices() {
    int count = 0;
    for (const auto& r : k->sim.Log().EntriesFor("/api-business/wx/sendTemplate")) {
      if (r.Query("type") == "0") ++count;
    }
    return count;
  }

  std::unique_ptr<KioskHarness> k;
  engine::input::Gamepad* pad_ = nullptr;
  engine::input::Keyboard* keys_ = nullptr;
  TvRemote* remote_ = nullptr;
};

TEST_F(HeldAcrossScenes, AgreementIsAcceptedOnceWhileADirectionIsHeld) {
  for (const Held held : {Held{Device::kGamepad, "dpad/left"}, Held{Device::kKeyboard, "leftArrow"},
                          Held{Device::kRemote, "", RemoteKey::kLeft}}) {
    SCOPED_TRACE(Name(held));
    ASSERT_NO_FATAL_FAILURE(Start(held.device));
    engine::testing::LogCapture log;
    Press(held);
    k->engine().RunFrames(3);
    Tap(Confirm(held));
    ASSERT_EQ(Scene(), "Welcome");
    Release(held);
    Settle(0.5);
    EXPECT_EQ(log.Count(LogType::kInfo, "scene loaded: Welcome"), 1u);
  }
}

// The session ends while the player holds a button in "Game": the launch the old scene would
// make on the release is not made, and in "Main" (where after a session any release leads on
// to "browse") the release acts nowhere.
TEST_F(HeldAcrossScenes, HeldWhenTheSessionEndsLaunchesNothingAndActsNowhereInMain) {
  for (const Held held : {Held{Device::kGamepad, "buttonSouth"}, Held{Device::kKeyboard, "escape"},
                          Held{Device::kRemote, "", RemoteKey::kOk}}) {
    SCOPED_TRACE(Name(held));
    ASSERT_NO_FATAL_FAILURE(Start(held.device));
    ASSERT_NO_FATAL_FAILURE(IntoMain(held));
    StartSession();
    ASSERT_TRUE(k->InScene("Game"));
    ASSERT_TRUE(k->RunUntil([&] {
      Vantrelle_Scroll* strip = Vantrelle_Scroll::instance.Get();
      return strip != nullptr && strip->buttons.size() == 3 && strip->selectedElementID >= 0;
    }));
    Settle(10.0);  // the help picture of the carousel closes itself
    engine::testing::LogCapture log;
    Press(held);
    k->engine().RunFrames(3);
    k->sim.State().EndSession(GameNetwork::GetMacAddress());
    ASSERT_TRUE(k->InScene("Main"));
    ASSERT_TRUE(GameNetwork::isResertSystem);
    Release(held);
    Settle(1.0);
    EXPECT_EQ(Scene(), "Main");
    EXPECT_EQ(k->host->Count("StartOtherActivityMethod"), 0u);
    EXPECT_EQ(k->sim.Log().CountFor("/api-business/wx/updategameinfohandle"), 0u);
    EXPECT_EQ(log.Count(LogType::kInfo, "myButtonUp = "), 0u) << "no release was handled";
  }
}

// B (Back, Esc) held in "browse" when a session starts: the kiosk goes to "Game" and stays,
// with one session-start notice, and the release there opens no exit dialog.
TEST_F(HeldAcrossScenes, BackHeldInBrowseWhenTheSessionStartsStaysInGame) {
  for (const Held held : {Held{Device::kGamepad, "buttonEast"}, Held{Device::kKeyboard, "b"},
                          Held{Device::kKeyboard, "escape"},
                          Held{Device::kRemote, "", RemoteKey::kBack}}) {
    SCOPED_TRACE(Name(held));
    ASSERT_NO_FATAL_FAILURE(Start(held.device));
    ASSERT_NO_FATAL_FAILURE(IntoMain(held));
    Tap(Confirm(held));  // on a first login any release in "Main" leads on
    ASSERT_TRUE(k->InScene("browse"));
    Settle(10.0);  // the help picture closes itself
    engine::testing::LogCapture log;
    Press(held);
    k->engine().RunFrames(3);
    StartSession();
    ASSERT_TRUE(k->InScene("Game"));
    Settle(10.0);  // the help picture of "Game" closes itself
    Release(held);
    Settle(1.0);
    EXPECT_EQ(Scene(), "Game");
    EXPECT_EQ(log.Count(LogType::kInfo, "scene loaded: Main"), 0u);
    EXPECT_EQ(SessionStartNotices(), 1);
    EXPECT_FALSE(k->ExitDialogOpen());
    EXPECT_EQ(log.Count(LogType::kInfo, "myButtonUp = "), 0u) << "no release was handled";
  }
}

// On a first login any release in "Main" leads on to "browse"; one held while the session
// starts does not send the kiosk there instead of "Game".
TEST_F(HeldAcrossScenes, HeldOnFirstLoginInMainTheSessionGoesToGame) {
  for (const Held held : {Held{Device::kGamepad, "dpad/right"}, Held{Device::kKeyboard, "q"},
                          Held{Device::kRemote, "", RemoteKey::kRight}}) {
    SCOPED_TRACE(Name(held));
    ASSERT_NO_FATAL_FAILURE(Start(held.device));
    ASSERT_NO_FATAL_FAILURE(IntoMain(held));
    engine::testing::LogCapture log;
    Press(held);
    k->engine().RunFrames(3);
    StartSession();
    ASSERT_TRUE(k->InScene("Game"));
    Release(held);
    Settle(3.0);
    EXPECT_EQ(Scene(), "Game");
    EXPECT_EQ(log.Count(LogType::kInfo, "scene loaded: browse"), 0u);
    EXPECT_EQ(log.Count(LogType::kInfo, "myButtonUp = "), 0u) << "no release was handled";
  }
}

}  // namespace
}  // namespace kiosk
