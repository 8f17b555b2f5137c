#include "engine/screen/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_action.h"
#include "engine/input/input_device.h"
#include "engine/input/input_system.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_input_field.h"

namespace engine {
namespace {

using input::InputSystem;

// A few actions on keys and on every kind of gamepad control.
constexpr const char* kAsset = R"({
  "name": "Test",
  "maps": [
    {"name": "Play", "id": "m1", "actions": [
      {"name": "up", "type": "Button", "id": "a1", "initialStateCheck": false},
      {"name": "back", "type": "Button", "id": "a2", "initialStateCheck": false},
      {"name": "south", "type": "Button", "id": "a3", "initialStateCheck": false},
      {"name": "move", "type": "Value", "id": "a4", "expectedControlType": "Stick", "initialStateCheck": true},
      {"name": "confirm", "type": "Button", "id": "a5", "initialStateCheck": false}
    ], "bindings": [
      {"id": "b1", "path": "<Keyboard>/upArrow", "action": "up"},
      {"id": "b2", "path": "<Gamepad>/dpad/up", "action": "up"},
      {"id": "b3", "path": "<Keyboard>/escape", "action": "back"},
      {"id": "b4", "path": "<Gamepad>/select", "action": "back"},
      {"id": "b5", "path": "<Gamepad>/buttonSouth", "action": "south"},
      {"id": "b6", "path": "<Gamepad>/leftStick", "action": "move"},
      {"id": "b7", "path": "<Keyboard>/y", "action": "confirm"},
      {"id": "b8", "path": "<Keyboard>/enter", "action": "confirm"}
    ]}
  ],
  "controlSchemes": []
})";

SDL_Event Key(uint32_t type, SDL_Scancode code, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = code;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  // SDL marks auto-repeated presses with a nonzero value here; a real press has 0.
  event.key.repeat = repeat ? 1 : 0;
  return event;
}

SDL_Event Typed(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
  return event;
}

class SdlInputTest : public ::testing::Test {
 protected:
  SdlInputTest() {
    // The input system is one instance shared by the whole process, so devices left by an earlier
    // test have to go first.
    InputSystem::Instance().Reset();
    // The pump first, then the input update: one frame carries an event to the actions.
    input_.InstallPump(*engine_);
    InputSystem::Install(*engine_);
    EXPECT_TRUE(input_.Open());
    asset_ = input::InputActionAsset::FromJson(kAsset);
    for (const auto& action : asset_->FindMap("Play").Actions()) {
      // A press logs the action's name and its release logs the name with " up", so one list shows
      // both kind and order.
      action->Performed().Add([this](const input::CallbackContext& c) { log_.push_back(c.Action().Name()); });
      action->Canceled().Add([this](const input::CallbackContext& c) { log_.push_back(c.Action().Name() + " up"); });
    }
    asset_->FindMap("Play").Enable();
    // This frame takes in what Open and Enable set off, such as the state check of "move", and the
    // log is then cleared so that tests start from an empty one.
    engine_->Step();
    log_.clear();
  }
  ~SdlInputTest() override {
    // The asset goes first, while the input system its actions listen to is still set up.
    asset_.reset();
    input_.Close();
    InputSystem::Instance().Reset();
  }

  // Empties the log as it returns it, so each call shows only what came since the last one.
  std::vector<std::string> Take() { return std::exchange(log_, {}); }
  // SDL returns 0 when an event filter drops the event and a negative value on error, so only 1
  // means that it was queued.
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  SdlInput input_;  // before the engine: its pump hook must not outlive it
  testing::TestEngine engine_;
  std::unique_ptr<input::InputActionAsset> asset_;
  std::vector<std::string> log_;
};

TEST_F(SdlInputTest, KeysPushedThroughSdlsQueueReachTheActionsInTheNextFrame) {
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_UP));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_UP, /*repeat=*/true));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_F7));  // no such key in the layout: dropped
  // Queued among the keys to show that the pump takes events by type and leaves this one where it
  // is.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_TRUE(Take().empty()) << "nothing happens outside the frame's input step";
  engine_->Step();
  // One entry for two key-down events: the repeat did not press the key again.
  EXPECT_EQ(Take(), std::vector<std::string>{"up"});
  EXPECT_TRUE(input_.keyboard()->IsPressed("upArrow"));

  Push(Key(SDL_KEYUP, SDL_SCANCODE_UP));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
  // Pressed and released before the frame runs. Both must still be reported, so a quick tap is not
  // lost.
  Push(Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
  engine_->Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"up up", "back", "back up"}));

  // After a reset of the input system (between tests) the next key makes the keyboard again.
  InputSystem::Instance().Reset();
  // No action is bound to A; it only has to bring the keyboard back.
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_A));
  engine_->Step();
  ASSERT_NE(InputSystem::Instance().keyboard(), nullptr);
  EXPECT_EQ(InputSystem::Instance().keyboard(), input_.keyboard());

  // What is not input stays queued for the window loop.
  SDL_Event left{};
  // Taking it off the queue also keeps it from reaching the next test.
  ASSERT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT), 1);
}

TEST_F(SdlInputTest, ControllerPluggedInWorksTheActionsAndUnpluggedReleasesThem) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // With the full number of axes and buttons, SDL's controller constants can serve directly as the
  // virtual joystick's own indices below.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* stick = SDL_JoystickOpen(index);  // the test's hand on the virtual pad
  ASSERT_NE(stick, nullptr) << SDL_GetError();

  // The pump finds SDL's added event in this frame and opens the controller.
  engine_->Step();
  ASSERT_EQ(input_.ControllerCount(), 1u);
  input::Gamepad* pad = InputSystem::Instance().gamepad();
  ASSERT_NE(pad, nullptr);

  // These calls only set the virtual joystick's state; the events come out at the next pump.
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
  engine_->Step();
  // Sorted, because the order in which SDL reports the different controls is not what is being
  // tested.
  std::vector<std::string> seen = Take();
  std::sort(seen.begin(), seen.end());
  // "move" appears twice because each stick axis is an event of its own: the stick changes once
  // for x and once for y. The trigger, shoulder and start have no binding, so they are checked on
  // the pad below.
  EXPECT_EQ(seen, (std::vector<std::string>{"move", "move", "south", "up"}));
  EXPECT_TRUE(pad->IsPressed("buttonSouth"));
  EXPECT_TRUE(pad->IsPressed("dpad/up"));
  EXPECT_TRUE(pad->IsPressed("leftShoulder"));
  EXPECT_TRUE(pad->IsPressed("start"));
  EXPECT_FLOAT_EQ(pad->ReadFloat("rightTrigger"), 1.0f);
  EXPECT_FLOAT_EQ(pad->ReadVector("leftStick").x, 1.0f);
  // SDL's -32768 is clamped to -1 and then negated, so pushing up reads as exactly 1.
  EXPECT_FLOAT_EQ(pad->ReadVector("leftStick").y, 1.0f);

  // The virtual pad is read once per pump: a press and its release take two frames.
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, 1);
  engine_->Step();
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, 0);
  engine_->Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"back", "back up"}));

  // Unplugged while holding A and the d-pad: the actions hear the release.
  SDL_JoystickClose(stick);
  // Detaching stands in for pulling the plug and makes SDL report the removal.
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  engine_->Step();
  EXPECT_EQ(input_.ControllerCount(), 0u);
  EXPECT_EQ(InputSystem::Instance().gamepad(), nullptr);
  // The log is read only after this second frame, so releases from either frame are found.
  engine_->Step();
  seen = Take();
  // Searched for, not compared as a whole list, since the stick was held as well and may log its
  // own release.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "south up"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "up up"), seen.end());
}

TEST_F(SdlInputTest, MouseReachesTheEngineMouseAndIsLeftForTheWidgets) {
  ASSERT_NE(input_.mouse(), nullptr);
  SDL_Event press{};
  // `which` stays 0 from the zeroed event, so this counts as a real mouse and not as a touch. The
  // same holds for the motion and wheel events.
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 120;
  move.motion.y = 40;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The zeroed direction is SDL's normal one, so the sign must arrive unchanged.
  wheel.wheel.preciseY = -1.0f;
  SDL_Event touch = press;
  // Uses a button that nothing else here presses, so a touch let through by mistake would show up
  // as rightButton.
  touch.button.button = SDL_BUTTON_RIGHT;
  touch.button.which = SDL_TOUCH_MOUSEID;
  // Handed on to the window loop: the pointer router still gets every one.
  for (const SDL_Event& event : {press, move, wheel, touch}) EXPECT_FALSE(input_.HandleEvent(event));
  engine_->Step();
  const input::Mouse& mouse = *input_.mouse();
  EXPECT_TRUE(mouse.IsPressed("leftButton"));
  EXPECT_FALSE(mouse.IsPressed("rightButton"));  // the touch is not a mouse button
  // SDL counts y from the top and the engine from the bottom: with a screen 1080 high, 40 would
  // read as 1040.
  EXPECT_EQ(mouse.ReadVector("position"), glm::vec2(120.0f, static_cast<float>(ui::Canvas::ScreenHeight() - 40)));
  EXPECT_EQ(mouse.ReadVector("scroll"), glm::vec2(0.0f, -1.0f));

  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  // A release is handed on too; a widget that saw the press would otherwise never see it end.
  EXPECT_FALSE(input_.HandleEvent(release));
  engine_->Step();
  EXPECT_FALSE(mouse.IsPressed("leftButton"));
  EXPECT_EQ(mouse.ReadVector("scroll"), glm::vec2(0.0f, 0.0f));  // a wheel turn lasts one update
}

TEST_F(SdlInputTest, TypedTextGoesToTheFocusedFieldAndItsKeysNotToTheKeyboard) {
  auto* field = engine_->CreateObject("code")->AddComponent<ui::InputField>();
  std::vector<std::string> submitted;
  field->onSubmit.AddListener([&](const std::string& text) { submitted.push_back(text); });
  // Y held when the field takes the focus: its release still reaches the keyboard.
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_Y));
  engine_->Step();
  EXPECT_EQ(Take(), std::vector<std::string>{"confirm"});
  field->ActivateInputField();
  engine_->Step();  // text input is switched on at the frame's start

  Push(Key(SDL_KEYUP, SDL_SCANCODE_Y));
  // What SDL sends for a typed "y", two Chinese characters and a Backspace.
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_Y));
  Push(Typed("y"));
  Push(Key(SDL_KEYUP, SDL_SCANCODE_Y));
  Push(Typed("福利"));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, /*repeat=*/true));  // held: deletes on
  Push(Key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE));
  Push(Typed("码\n"));  // a line break does not go in
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_UP));  // the arrows are not the field's
  engine_->Step();
  EXPECT_EQ(field->text(), "y码");
  EXPECT_EQ(Take(), (std::vector<std::string>{"confirm up", "up"}));
  EXPECT_FALSE(input_.keyboard()->IsPressed("y"));

  // Enter submits and ends the edit; its release, after the focus is gone, is the field's too.
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
  Push(Key(SDL_KEYUP, SDL_SCANCODE_RETURN));
  engine_->Step();
  EXPECT_EQ(submitted, std::vector<std::string>{"y码"});
  EXPECT_FALSE(field->IsFocused());
  EXPECT_TRUE(Take().empty()) << "Enter did not also reach the keyboard";

  // Without a focused field the same keys are the keyboard's again, and text goes nowhere.
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_Y));
  Push(Typed("y"));
  engine_->Step();
  EXPECT_EQ(Take(), std::vector<std::string>{"confirm"});
  EXPECT_EQ(field->text(), "y码");
}

TEST_F(SdlInputTest, TextInputIsOnOnlyWhileAFieldHasTheFocus) {
  SDL_StartTextInput();  // as SDL does when its video starts
  engine_->Step();
  EXPECT_FALSE(SDL_IsTextInputActive());
  GameObject* object = engine_->CreateObject("search");
  auto* field = object->AddComponent<ui::InputField>();
  field->ActivateInputField();
  engine_->Step();
  EXPECT_TRUE(SDL_IsTextInputActive());
  object->SetActive(false);  // a hidden field loses the focus
  engine_->Step();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace engine
