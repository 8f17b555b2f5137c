/*
 * Checks the gamepad action set from two sides: which listeners hear a press, and how the set
 * passes lookups, device limits and binding masks on to its asset. Virtual devices are pressed and
 * released while the engine steps, and the tests compare the recorded calls in order. The input
 * system is one shared instance, so the fixture resets it around each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_system.h"
#include "engine/testing/test_engine.h"
#include "relays/Gamepad.h"
#include "relays/Keyboard.h"

namespace kiosk {
namespace {

using engine::input::CallbackContext;
using engine::input::InputSystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every operation called on it with the phase of the event.
class Recorder : public Gamepad::IGameplayActions {
 public:
// Expanded once for each entry of the action list, giving the recorder an override for each listed
// operation. #op turns the method name into text, so a press handled by OnA is recorded as "OnA
// started".
#define KIOSK_RECORD(field, accessor, op)                          \
  void op(const CallbackContext& c) override {                     \
    calls.push_back(std::string(#op) + Phase(c));                  \
  }
  KIOSK_GAMEPAD_ACTIONS(KIOSK_RECORD)
#undef KIOSK_RECORD
  std::vector<std::string> calls;

 private:
  static const char* Phase(const CallbackContext& c) {
    switch (c.Phase()) {
      case engine::input::ActionPhase::kStarted:
        return " started";
      case engine::input::ActionPhase::kPerformed:
        return " performed";
      // Any phase other than started and performed is recorded as canceled.
      default:
        return " canceled";
    }
  }
};

class ActionSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InputSystem::Instance().Reset();
    // The input system is tied to this test's engine, so that a step of the engine also processes
    // the input.
    InputSystem::Install(*engine_);
    pad_ = &InputSystem::Instance().AddGamepad();
  }
  void TearDown() override { InputSystem::Instance().Reset(); }
  // Press and release each get their own step, so the release is seen as a separate change and a
  // full tap gives started, performed and canceled.
  void Tap(engine::input::InputDevice& device, const char* control) {
    device.Press(control);
    engine_->Step();
    device.Release(control);
    engine_->Step();
  }

  engine::testing::TestEngine engine_;
  engine::input::Gamepad* pad_ = nullptr;
};

TEST_F(ActionSetsTest, ListenerRegistration) {
  Gamepad input;
  Gamepad::GameplayActions gameplay = input.Gameplay();
  EXPECT_EQ(&gameplay.a(), &input.Gameplay().a()) << "every view reads the same action";
  gameplay.Enable();
  Recorder first, second;
  gameplay.AddCallbacks(&first);
  gameplay.AddCallbacks(&first);    // already registered: nothing
  gameplay.AddCallbacks(nullptr);   // none: nothing
  gameplay.RemoveCallbacks(&second);  // not registered: nothing
  Tap(*pad_, "buttonSouth");
  // Three entries for one tap show that the second registration was ignored; a doubled listener
  // would have recorded six.
  EXPECT_THAT(first.calls, ElementsAre("OnA started", "OnA performed", "OnA canceled"));

  gameplay.SetCallbacks(&second);
  Tap(*pad_, "start");
  // The count stays at the three calls of the first tap, so SetCallbacks removed the earlier
  // listener and did not just add one.
  EXPECT_EQ(first.calls.size(), 3u) << "replaced";
  EXPECT_THAT(second.calls, ElementsAre("OnStart started", "OnStart performed", "OnStart canceled"));
  gameplay.SetCallbacks(nullptr);
  Tap(*pad_, "start");
  EXPECT_EQ(second.calls.size(), 3u) << "no listener left";
}

TEST_F(ActionSetsTest, ForwardingToTheAsset) {
  Gamepad input;
  EXPECT_EQ(input.GetEnumerator().size(), 17u);
  EXPECT_EQ(input.bindings().size(), 17u);
  EXPECT_TRUE(input.controlSchemes().empty());
  // Lookup by name gives the same object as the typed view, not a copy. An unknown name gives
  // null, or throws when the second argument is true.
  EXPECT_EQ(input.FindAction("Select"), &input.Gameplay().Select());
  EXPECT_EQ(input.FindAction("nothing"), nullptr);
  EXPECT_THROW(input.FindAction("nothing", true), engine::input::InputError);
  engine::input::InputAction* found = nullptr;
  EXPECT_EQ(input.FindBinding({.path = "<Gamepad>/select"}, found), 14);
  EXPECT_EQ(found, &input.Gameplay().Select());
  // found still points to Select from the search above, so the null check below shows that a
  // failed search clears it.
  EXPECT_EQ(input.FindBinding({.path = "<Gamepad>/nothing"}, found), -1);
  EXPECT_EQ(found, nullptr);
  Keyboard keys;
  EXPECT_TRUE(input.Contains(&input.Gameplay().a()));
  // Both sets have an action for the A key or button, but membership goes by the object and not by
  // the name.
  EXPECT_FALSE(input.Contains(&keys.Gameplay().A()));

  std::vector<std::string> seen;
  for (engine::input::InputAction* action : input.GetEnumerator()) {
    // The action pointer is captured by value because the loop variable changes; the list is
    // captured by reference and has to outlive the taps.
    action->Performed().Add([&seen, action](const CallbackContext&) { seen.push_back(action->Name()); });
  }
  input.Enable();  // both maps, "New action" included: it has no control
  engine::input::Gamepad& second = InputSystem::Instance().AddGamepad();
  // Limits the set to the second gamepad: the first one's buttonSouth is ignored and the second
  // one's buttonEast gives "b".
  input.devices(std::vector<const engine::input::InputDevice*>{&second});
  Tap(*pad_, "buttonSouth");
  Tap(second, "buttonEast");
  // The device limit is lifted before the mask is set, or the first gamepad would stay unheard.
  // With only "y" let through, buttonSouth is ignored and buttonNorth gives "y".
  input.devices(std::nullopt);
  input.bindingMask(engine::input::BindingMask{.action = "y"});
  Tap(*pad_, "buttonSouth");
  Tap(*pad_, "buttonNorth");
  EXPECT_THAT(seen, ElementsAre("b", "y"));
  input.Dispose();
}

}  // namespace
}  // namespace kiosk
