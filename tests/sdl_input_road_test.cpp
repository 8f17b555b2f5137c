// The session road worked through SDL: key and controller events go through SDL's own event
// queue, the SDL input front end turns them into the input system's devices, and the relays'
// action sets do the rest. The kiosk runs against the simulator over loopback HTTP.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "carousel/Vantrelle_Scroll.h"
#include "engine/input/input_system.h"
#include "engine/screen/sdl_input.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LoadBusiness.h"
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
    ASSERT_TRUE(k.HelpClosed());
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

  // A key that types: its press, the text SDL makes of it, its release.
  void TypeKey(SDL_Scancode code, const char* text) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = code;
    event.key.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    SDL_strlcpy(typed.text.text, text, sizeof(typed.text.text));
    ASSERT_EQ(SDL_PushEvent(&typed), 1) << SDL_GetError();
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    k.engine().RunFrames(2);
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

// A fresh kiosk (nothing stored) is provisioned by typing the simulator's default code.
TEST_F(SdlInputRoad, AFreshKioskIsProvisionedByTypingItsBusinessCode) {
  k.sim.GenerateCatalogue({.games = 6, .device_number = "3004"});
  k.StartKiosk("kiosk", /*agreement_accepted=*/false, /*provisioned=*/false);
  ASSERT_TRUE(k.RunUntil([&] {
    auto* screen = k.engine().FindComponent<LoadBusiness>();
    return screen != nullptr && screen->IsDialogShown() && screen->inputField->IsFocused();
  }));
  k.engine().RunFrames(1);
  EXPECT_TRUE(SDL_IsTextInputActive()) << "text input follows the focused code field";
  const std::string code = sim::kDefaultBusinessCode;
  TypeKey(SDL_SCANCODE_X, "x");
  TapKey(SDL_SCANCODE_BACKSPACE);
  for (char c : code) TypeKey(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1')), std::string(1, c).c_str());
  TapKey(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(InScene("welcome"));
  EXPECT_EQ(k.sim.Log().CountFor("/LoadBusiness_" + code + ".html"), 1u);
  EXPECT_EQ(k.engine().settings().GetInt("businessid", 999), sim::kDefaultBusinessId);
  k.engine().RunFrames(2);
  EXPECT_FALSE(SDL_IsTextInputActive()) << "no field, no text input";
}

// Letters typed into the carousel's search field search; they do not also work the relays.
TEST_F(SdlInputRoad, TypingIntoTheSearchFieldWorksNoRelay) {
  k.sim.GenerateCatalogue({.games = 6, .device_number = "3004"});
  k.StartKiosk();
  IntoPaidSession();
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  ASSERT_NE(carousel, nullptr);
  ASSERT_NE(carousel->searchInputField, nullptr);
  carousel->searchInputField->ActivateInputField();  // as a click on it does
  k.engine().RunFrames(1);
  TypeKey(SDL_SCANCODE_B, "b");  // B alone opens the exit dialog in "Game"
  EXPECT_EQ(carousel->searchInputField->text(), "b");
  EXPECT_FALSE(ExitDialogOpen()) << "the typed B reached the relay";
  EXPECT_NE(carousel->searchNumResults->text, "");
  TapKey(SDL_SCANCODE_ESCAPE);  // not a typing key: it still goes back
  EXPECT_TRUE(ExitDialogOpen());
}

}  // namespace
}  // namespace kiosk
