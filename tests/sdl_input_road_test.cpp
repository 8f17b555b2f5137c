// The session road worked through SDL: key and controller events go through SDL's own event
// queue, the SDL input front end turns them into the input system's devices, and the relays'
// action sets do the rest. The kiosk runs against the simulator over loopback HTTP.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input_system.h"
#include "engine/screen/sdl_input.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ShowUserInfo.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using engine::input::InputSystem;
using testing::KioskHarness;

class SdlInputRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    InputSystem::Instance().Reset();
    ASSERT_TRUE(input.Open());
    input.InstallPump(k.engine());  // before the input update that StartKiosk installs
  }
  void TearDown() override {
    if (stick != nullptr) Unplug();
    input.Close();
    InputSystem::Instance().Reset();
  }

  void Start(const std::string& mode) {
    k.sim.GenerateCatalogue({.games = 6, .device_number = "3004"});
    if (!mode.empty()) k.engine().settings().SetString("Input", mode);
    k.StartKiosk("kiosk", /*agreement_accepted=*/false);
  }
  bool InScene(const std::string& name) { return k.InScene(name); }
  bool AgreementShown() { return k.AgreementShown(); }
  bool ExitDialogOpen() { return k.ExitDialogOpen(); }
  void IntoPaidSession() {
    ASSERT_TRUE(InScene("Main"));
    k.sim.State().StartSessionFor(GameNetwork::GetMacAddress(), 600);
    ASSERT_TRUE(InScene("Game"));
    k.engine().Advance(10);
  }
  bool CancellationSent() {
    return k.RunUntil([&] { return k.sim.Log().CountFor("/api-business/wx/cancellation") == 1; });
  }

  // A key held for a few frames, as SDL reports a key of a keyboard or a remote.
  void TapKey(SDL_Scancode code) {
    for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.keysym.scancode = code;
      event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
      k.engine().RunFrames(3);
    }
  }

  // A controller plugged in through SDL's virtual joystick driver.
  void PlugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "road pad";
    index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    k.engine().RunFrames(2);
  }
  void Unplug() {
    SDL_JoystickClose(stick);
    stick = nullptr;
    SDL_JoystickDetachVirtual(index);
    k.engine().RunFrames(2);
  }
  void TapButton(SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(stick, button, 1);
    k.engine().RunFrames(3);
    SDL_JoystickSetVirtualButton(stick, button, 0);
    k.engine().RunFrames(3);
  }

  engine::SdlInput input;  // outlives the harness's engine, whose frame hook calls it
  KioskHarness k;
  SDL_Joystick* stick = nullptr;
  int index = -1;
};

TEST_F(SdlInputRoad, KeyboardFromTheAgreementToTheConfirmedExit) {
  Start("");
  ASSERT_TRUE(k.RunUntil([&] { return AgreementShown(); }));
  TapKey(SDL_SCANCODE_Q);
  EXPECT_EQ(k.engine().settings().GetInt("isuserXieyiFirst", 0), 1) << "any key accepts";
  IntoPaidSession();
  TapKey(SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(ExitDialogOpen()) << "Esc opens the exit dialog";
  TapKey(SDL_SCANCODE_Y);
  ASSERT_TRUE(CancellationSent());
  EXPECT_TRUE(InScene("Main"));
}

TEST_F(SdlInputRoad, ControllerPluggedInAndOutWhileRunning) {
  Start("Joystick");
  ASSERT_TRUE(k.RunUntil([&] { return AgreementShown(); }));
  PlugIn();
  EXPECT_EQ(input.ControllerCount(), 1u);
  TapButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(k.engine().settings().GetInt("isuserXieyiFirst", 0), 1);
  IntoPaidSession();

  TapButton(SDL_CONTROLLER_BUTTON_B);
  ASSERT_TRUE(ExitDialogOpen()) << "B in Game opens the exit dialog";
  TapButton(SDL_CONTROLLER_BUTTON_X);
  ASSERT_FALSE(ExitDialogOpen()) << "X cancels it";

  // Pulled out and another one plugged in: the kiosk goes on with the new one.
  Unplug();
  EXPECT_EQ(input.ControllerCount(), 0u);
  EXPECT_EQ(InputSystem::Instance().gamepad(), nullptr);
  PlugIn();
  EXPECT_EQ(input.ControllerCount(), 1u);
  TapButton(SDL_CONTROLLER_BUTTON_B);
  ASSERT_TRUE(ExitDialogOpen());
  TapButton(SDL_CONTROLLER_BUTTON_Y);
  ASSERT_TRUE(CancellationSent());
  EXPECT_TRUE(InScene("Main"));
}

}  // namespace
}  // namespace kiosk
