/*
 * Drives GamepadRelay through a simulated pad and checks what reaches the derived class. A test
 * changes a control on pad_, steps the engine so that the input system reports it, then reads the
 * static flags of ProbeRelay or the ordered list in relay_->calls. The fixed step length decides
 * whether a pulse is still up after a frame: 10 seconds keeps it up, 0.02 lets it end. Because the
 * flags belong to the class and not to the object, the fixture resets them around each test.
 */
#include "relays/GamepadRelay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_system.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"

namespace kiosk {
namespace {

using engine::input::InputSystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A relay that records what the skeleton hands it.
class ProbeRelay : public GamepadRelay<ProbeRelay> {
 public:
  // The base class sets the held flag on a press but leaves clearing it to the relay, so without
  // this call A would stay true after the release.
  void ButtonUp(const std::string& name) {
    ClearHeldFlag(name);
    calls.push_back("up " + name);
  }
  void OnClickUp() { calls.push_back("step Up"); }
  void OnClickDp() { calls.push_back("step Dp"); }
  void OnClickLp() { calls.push_back("step Lp"); }
  void OnClickRp() { calls.push_back("step Rp"); }
  // Kept in order of arrival, so ElementsAre checks sequence and number as well as content.
  std::vector<std::string> calls;
};

class GamepadRelayTest : public ::testing::Test {
 protected:
  // The input system is a singleton and the flags are static, so both are reset before the scene
  // creates the relay, whose constructor subscribes to the actions.
  void SetUp() override {
    InputSystem::Instance().Reset();
    InputSystem::Install(*engine_);
    ProbeRelay::ResetStateForTesting();
    // Runs when the scene is loaded, and is what fills relay_; until then the pointer is null.
    engine_->RegisterScene("Menu", 0, [this](engine::Engine& e) {
      relay_ = e.CreateObject("InputHandler")->AddComponent<ProbeRelay>();
    });
    engine_->LoadSceneNow("Menu");
    pad_ = &InputSystem::Instance().AddGamepad();
    // Uses up the first frame together with its fixed step, which the pulse tests count on.
    engine_->Step();
  }
  // Leaves no pad or flag behind for the next test in the same process.
  void TearDown() override {
    InputSystem::Instance().Reset();
    ProbeRelay::ResetStateForTesting();
  }
  // Press and release get a frame each, so that the relay sees two separate changes.
  void Tap(const char* control) {
    pad_->Press(control);
    engine_->Step();
    pad_->Release(control);
    engine_->Step();
  }
  // One frame with no fixed step in it, so that a pulse started in it stays up.
  void StepWithoutFixedStep() {
    engine_->SetFixedDeltaTime(10.0);
    engine_->Step();
  }

  engine::testing::TestEngine engine_;
  ProbeRelay* relay_ = nullptr;
  engine::input::Gamepad* pad_ = nullptr;
};

TEST_F(GamepadRelayTest, PressSetsFlagAndPulseReleaseActs) {
  engine_->SetFixedDeltaTime(10.0);  // the first frame's fixed step has run; the next is far off
  pad_->Press("buttonSouth");
  engine_->Step();
  EXPECT_TRUE(ProbeRelay::A);
  EXPECT_TRUE(ProbeRelay::downA);
  EXPECT_THAT(relay_->calls, IsEmpty()) << "a press alone does nothing";
  // Brings the next fixed step within reach of the following frame, where onDown resumes and
  // lowers the pulse.
  engine_->SetFixedDeltaTime(0.02);
  engine_->Step();
  EXPECT_FALSE(ProbeRelay::downA) << "the pulse ends at the next fixed step";
  // Pulse and held flag are independent: the button is still down, so only the pulse has ended.
  EXPECT_TRUE(ProbeRelay::A);
  pad_->Release("buttonSouth");
  engine_->Step();
  EXPECT_FALSE(ProbeRelay::A);
  EXPECT_THAT(relay_->calls, ElementsAre("up A"));
}

// Select is not in this list because its release never reaches ButtonUp; the next test covers it.
TEST_F(GamepadRelayTest, ButtonNamesOfEveryControl) {
  for (const char* control : {"buttonWest", "buttonSouth", "buttonEast", "buttonNorth", "start",
                              "dpad/left", "dpad/right", "dpad/up", "dpad/down", "leftShoulder",
                              "rightShoulder"}) {
    Tap(control);
  }
  EXPECT_THAT(relay_->calls, ElementsAre("up X", "up A", "up B", "up Y", "up START", "up Lp",
                                         "up Rp", "up Up", "up Dp", "up LB", "up RB"));
}

// Select reports its press and its release as performed: two presses, never a release.
TEST_F(GamepadRelayTest, SelectPressAndReleaseBothArriveAsPresses) {
  engine_->SetFixedDeltaTime(10.0);
  pad_->Press("select");
  engine_->Step();
  EXPECT_TRUE(ProbeRelay::downSELECT);
  engine_->SetFixedDeltaTime(0.02);
  engine_->Step();
  EXPECT_FALSE(ProbeRelay::downSELECT);
  // Long steps again, so that the pulse started by the release is still up when it is checked.
  engine_->SetFixedDeltaTime(10.0);
  pad_->Release("select");
  engine_->Step();
  EXPECT_TRUE(ProbeRelay::downSELECT) << "the release starts a second pulse";
  EXPECT_TRUE(ProbeRelay::SELECT) << "and leaves the held flag set";
  EXPECT_THAT(relay_->calls, IsEmpty());
}

// Covers both edges of enabling: a button already down when the relay is enabled, and buttons
// still down when it is disabled.
TEST_F(GamepadRelayTest, ButtonHeldAtEnableAndDisablingWhileHeld) {
  relay_->SetEnabled(false);
  pad_->Press("buttonEast");
  engine_->Step();
  relay_->SetEnabled(true);
  engine_->Step();
  pad_->Release("buttonEast");
  engine_->Step();
  EXPECT_THAT(relay_->calls, IsEmpty()) << "a hold that began while disabled is never seen";
  EXPECT_FALSE(ProbeRelay::B);

  pad_->Press("buttonNorth");
  // Held together with buttonNorth to show that disabling reports no release for Select: the list
  // below holds "up Y" alone.
  pad_->Press("select");
  engine_->Step();
  relay_->SetEnabled(false);
  EXPECT_THAT(relay_->calls, ElementsAre("up Y")) << "the release comes inside the disabling";
  EXPECT_FALSE(ProbeRelay::Y);
}

// The rising values show that the trigger action performs on each change, not just once when a
// threshold is passed.
TEST_F(GamepadRelayTest, SlowTriggerReportsEachValueAndZeroAtRest) {
  relay_->DebugMode = true;
  // Has to exist before the first step, since the messages are written during the steps.
  engine::testing::LogCapture log;
  for (float v : {0.2f, 0.5f, 0.9f}) {
    pad_->SetAxis("rightTrigger", v);
    engine_->Step();
    EXPECT_FLOAT_EQ(ProbeRelay::RT, v);
  }
  // At rest the action is canceled, and that handler sets RT to zero without starting a pulse or
  // writing a message.
  pad_->SetAxis("rightTrigger", 0.0f);
  engine_->Step();
  EXPECT_EQ(ProbeRelay::RT, 0.0f);
  EXPECT_TRUE(log.Contains(engine::LogType::kInfo, "Right Trigger pressed: 0.5"));
  EXPECT_THAT(relay_->calls, IsEmpty()) << "triggers act only on their values";
}

// The bindings name the device class <Gamepad> and no particular pad, so input from either pad
// reaches the same actions.
TEST_F(GamepadRelayTest, TwoGamepadsDriveTheSameRelay) {
  engine::input::Gamepad& second = InputSystem::Instance().AddGamepad();
  second.Press("dpad/up");
  engine_->Step();
  second.Release("dpad/up");
  engine_->Step();
  Tap("dpad/down");
  EXPECT_THAT(relay_->calls, ElementsAre("up Up", "up Dp"));
}

TEST_F(GamepadRelayTest, StickStepsFollowTheLastHeldDirection) {
  struct Case {
    glm::vec2 held;
    const char* step;  // null: no step
  };
  // The step is computed from the release point minus the held point. Held (0, -1) gives d = (0,
  // 1), and a positive d.y calls OnClickDp. Held (0.3, 0.2) gives d = (-0.3, -0.2): dx is larger
  // and d.x negative, so OnClickRp.
  for (const Case& c : {Case{{0.0f, -1.0f}, "step Dp"}, Case{{0.0f, 1.0f}, "step Up"},
                        Case{{-1.0f, 0.0f}, "step Lp"}, Case{{1.0f, 0.0f}, "step Rp"},
                        Case{{0.7f, -0.7f}, "step Dp"},  // exact diagonal: vertical
                        Case{{0.3f, 0.2f}, "step Rp"}}) {
    relay_->calls.clear();
    pad_->SetStick("leftStick", c.held);
    engine_->Step();
    EXPECT_THAT(relay_->calls, IsEmpty()) << "holding gives no step";
    pad_->SetStick("leftStick", {0.0f, 0.0f});
    engine_->Step();
    EXPECT_THAT(relay_->calls, ElementsAre(c.step)) << c.held.x << "," << c.held.y;
  }
  // From a point within 0.05 of the last position, on both axes: no step.
  relay_->calls.clear();
  relay_->LeftStickChange({0.5f, 0.5f});
  // d is (0.03, -0.04): the vertical part is the larger, but 0.04 does not exceed slidingDistance.
  relay_->LeftStickChangeOver({0.53f, 0.46f});
  EXPECT_THAT(relay_->calls, IsEmpty());
  // A drag upwards steps down, a drag to the right steps left.
  relay_->RightStickChange({0.0f, 0.0f});
  // Here d = (0, 0.4), the same sign as a stick let go from below, hence "step Dp".
  relay_->RightStickChangeOver({0.0f, 0.4f});
  relay_->RightStickChange({0.0f, 0.0f});
  relay_->RightStickChangeOver({0.4f, 0.0f});
  EXPECT_THAT(relay_->calls, ElementsAre("step Dp", "step Lp"));
}

TEST_F(GamepadRelayTest, BothSticksShareOnePosition) {
  pad_->SetStick("leftStick", {0.0f, 1.0f});
  engine_->Step();
  pad_->SetStick("rightStick", {1.0f, 0.0f});
  engine_->Step();
  // The left stick was held up, but touchFirst already holds (1, 0) from the right one, so d =
  // (-1, 0) and the step is Rp.
  pad_->SetStick("leftStick", {0.0f, 0.0f});
  engine_->Step();
  EXPECT_THAT(relay_->calls, ElementsAre("step Rp")) << "the right stick reported last";
  // A release does not reset touchFirst, so the second release computes the same difference and
  // repeats the step.
  pad_->SetStick("rightStick", {0.0f, 0.0f});
  engine_->Step();
  EXPECT_THAT(relay_->calls, ElementsAre("step Rp", "step Rp"));
}

}  // namespace
}  // namespace kiosk
