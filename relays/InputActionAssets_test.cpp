/*
 * Checks the two embedded action set texts by parsing them with FromJson. The first two tests
 * compare names, types and control paths with lists written out here, using Names and Paths to
 * flatten a map or an action into strings. The third attaches recording handlers to both sets,
 * presses controls on simulated devices and compares the resulting log. It works on the shared
 * InputSystem, which it resets before and after.
 */
#include "relays/InputActionAssets.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/input_action.h"
#include "engine/input/input_system.h"
#include "engine/testing/test_engine.h"

namespace kiosk {
namespace {

using engine::input::ActionType;
using engine::input::CallbackContext;
using engine::input::InputAction;
using engine::input::InputActionAsset;
using engine::input::InputSystem;
using ::testing::ElementsAre;

// Keeps the order of the map, and the tests compare in order, so moving an action within a text
// fails them just as renaming it does.
std::vector<std::string> Names(const engine::input::InputActionMap& map) {
  std::vector<std::string> names;
  for (const auto& action : map.Actions()) names.push_back(action->Name());
  return names;
}

std::vector<std::string> Paths(const InputAction& action) {
  std::vector<std::string> paths;
  for (const auto* binding : action.Bindings()) paths.push_back(binding->path);
  return paths;
}

TEST(InputActionAssetsTest, GamepadText) {
  auto asset = InputActionAsset::FromJson(InputActionAssets::Gamepad);
  EXPECT_EQ(asset->Name(), "Gamepad");
  const auto& gameplay = asset->FindMap("Gameplay");
  EXPECT_THAT(Names(gameplay),
              ElementsAre("Move", "Aim", "x", "a", "b", "y", "rightTrigger", "leftTrigger",
                          "rightButton", "leftButton", "LeftDPad", "RightDPad", "UpDPad",
                          "DownDPad", "Select", "Start"));
  EXPECT_EQ(gameplay.Bindings().size(), 16u);
  struct Row {
    const char* action;
    ActionType type;
    bool initial_state_check;
    const char* path;
  };
  // A sample covering a value, a button and a pass-through action. ElementsAre with a single path
  // also demands that the action has exactly one binding.
  for (const Row& row : {Row{"Move", ActionType::kValue, true, "<Gamepad>/leftStick"},
                         Row{"a", ActionType::kButton, false, "<Gamepad>/buttonSouth"},
                         Row{"rightTrigger", ActionType::kValue, true, "<Gamepad>/rightTrigger"},
                         Row{"UpDPad", ActionType::kButton, false, "<Gamepad>/dpad/up"},
                         Row{"Select", ActionType::kPassThrough, false, "<Gamepad>/select"}}) {
    SCOPED_TRACE(row.action);
    const InputAction& action = gameplay.FindAction(row.action);
    EXPECT_EQ(action.Type(), row.type);
    EXPECT_EQ(action.InitialStateCheck(), row.initial_state_check);
    EXPECT_THAT(Paths(action), ElementsAre(row.path));
  }
  // Nothing has enabled a map at this point, so the action must still be off after parsing.
  const InputAction& unused = asset->FindMap("New action map").FindAction("New action");
  EXPECT_THAT(Paths(unused), ElementsAre(""));
  EXPECT_FALSE(unused.Enabled());
}

TEST(InputActionAssetsTest, KeyboardText) {
  auto asset = InputActionAsset::FromJson(InputActionAssets::Keyboard);
  EXPECT_EQ(asset->Name(), "Keyboard");
  ASSERT_EQ(asset->Maps().size(), 1u);
  const auto& gameplay = asset->FindMap("Gameplay");
  std::vector<std::string> expected;
  for (char c = 'A'; c <= 'Z'; ++c) expected.emplace_back(1, c);
  for (const char* name :
       {"LSHIFT", "RSHIFT", "TAB", "ALT", "ESC", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX",
        "SEVEN", "EIGHT", "NINE", "ZERO", "UP", "DOWN", "LEFT", "RIGHT", "ENTER", "SPACE", "CTRL",
        "mousePos", "LMB", "RMB", "MMB", "mouseScroll"}) {
    expected.emplace_back(name);
  }
  EXPECT_EQ(Names(gameplay), expected);
  // Eleven more bindings than the 53 expected actions, so some actions have a second key; ONE,
  // ZERO and ENTER below are such cases.
  EXPECT_EQ(gameplay.Bindings().size(), 64u);
  EXPECT_THAT(Paths(gameplay.FindAction("Q")), ElementsAre("<Keyboard>/q"));
  EXPECT_THAT(Paths(gameplay.FindAction("ONE")), ElementsAre("<Keyboard>/1", "<Keyboard>/numpad1"));
  EXPECT_THAT(Paths(gameplay.FindAction("ZERO")),
              ElementsAre("<Keyboard>/0", "<Keyboard>/numpad0"));
  EXPECT_THAT(Paths(gameplay.FindAction("ENTER")),
              ElementsAre("<Keyboard>/enter", "<Keyboard>/numpadEnter"));
  EXPECT_THAT(Paths(gameplay.FindAction("ESC")), ElementsAre("<Keyboard>/escape"));
  EXPECT_THAT(Paths(gameplay.FindAction("mouseScroll")), ElementsAre("<Mouse>/scroll"));
  EXPECT_EQ(gameplay.FindAction("mousePos").Type(), ActionType::kValue);
  EXPECT_EQ(gameplay.FindAction("LMB").Type(), ActionType::kButton);
}

// How the relays see the controls through these texts.
TEST(InputActionAssetsTest, EventsThroughBothSets) {
  engine::testing::TestEngine test_engine;
  InputSystem& system = InputSystem::Instance();
  system.Reset();
  InputSystem::Install(*test_engine);
  auto& pad = system.AddGamepad();
  auto& keys = system.AddKeyboard();
  auto gamepad = InputActionAsset::FromJson(InputActionAssets::Gamepad);
  auto keyboard = InputActionAsset::FromJson(InputActionAssets::Keyboard);
  std::vector<std::string> log;
  auto record = [&](InputAction& action) {
    action.Performed().Add([&](const CallbackContext&) { log.push_back(action.Name() + " +"); });
    action.Canceled().Add([&](const CallbackContext&) { log.push_back(action.Name() + " -"); });
  };
  // The spare map gets handlers too but is not enabled in this test, so an event from it would
  // show up as an extra log entry.
  for (const auto* map : {&gamepad->FindMap("Gameplay"), &gamepad->FindMap("New action map"),
                          &keyboard->FindMap("Gameplay")}) {
    for (const auto& action : map->Actions()) record(*action);
  }
  gamepad->FindMap("Gameplay").Enable();
  keyboard->FindMap("Gameplay").Enable();

  // Each press and release gets a step of its own, so that the system sees two changes rather than
  // a control already back at rest.
  for (const char* control : {"buttonSouth", "select"}) {
    pad.Press(control);
    test_engine->Step();
    pad.Release(control);
    test_engine->Step();
  }
  for (const char* key : {"1", "numpad1"}) {
    keys.Press(key);
    test_engine->Step();
    keys.Release(key);
    test_engine->Step();
  }
  // A button action performs on press and cancels on release. Select is pass-through and performs
  // on both changes without canceling, hence its two plus entries. ONE reports the same pair from
  // either of its keys.
  EXPECT_THAT(log, ElementsAre("a +", "a -", "Select +", "Select +", "ONE +", "ONE -", "ONE +",
                               "ONE -"));
  // Locals are destroyed in reverse order, so log would go before the assets; dropping them here
  // releases the actions while the log their handlers write to still exists.
  gamepad.reset();
  keyboard.reset();
  system.Reset();
}

}  // namespace
}  // namespace kiosk
