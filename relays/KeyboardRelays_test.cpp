/*
 * Drives the keyboard relays end to end: a test presses and releases controls on simulated
 * devices, steps the engine so that the input system reports them, and then checks static state,
 * logs, sounds or the active scene. The relays forward a key on its release, so a full tap takes
 * one step after the press and another after the release. The carousel tests use the hand-built
 * scene of the base fixture, the agreement tests register a screen of their own, and the launcher
 * menu is built inside its test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/log_capture.h"
#include "kiosk/userXieyi.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_text.h"
#include "relays/JoyUIBoxstickInput.h"
#include "relays/JoyUIXieYoBoxstickInput.h"
#include "relays/KeyboardUIBoxInput.h"
#include "relays/KeyboardUIXieYiBoxInput.h"
#include "relays/testing/relay_scene_fixture.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::testing::LogCapture;
using engine::input::InputSystem;
using testing::Clips;

// A test calls Load before it uses relay_ or keys_, as both are null until a scene is built; keys_
// stays null unless the keyboard option is set.
class KeyboardInputTest : public testing::RelaySceneFixture {
 protected:
  // The base SetUp resets the input system, so the devices are added after it.
  void SetUp() override {
    RelaySceneFixture::SetUp();
    keyboard_ = &InputSystem::Instance().AddKeyboard();
    mouse_ = &InputSystem::Instance().AddMouse();
    pad_ = &InputSystem::Instance().AddGamepad();
  }
  // The step between press and release lets the press be reported by itself; the last step
  // delivers the release, which is when the keyboard relays forward.
  void Tap(engine::input::InputDevice& device, const char* control) {
    device.Press(control);
    engine().Step();
    device.Release(control);
    engine().Step();
  }
  void Key(const char* key) { Tap(*keyboard_, key); }

  engine::input::Keyboard* keyboard_ = nullptr;
  engine::input::Mouse* mouse_ = nullptr;
  engine::input::Gamepad* pad_ = nullptr;
};

TEST_F(KeyboardInputTest, HoldingForwardsNothingAndTheReleaseForwardsOnce) {
  GameNetwork::isFirstLogin = false;
  Load("Game", {.keyboard = true});
  GameNetwork::isDoules = 0;
  // Five frames of holding raise DOWN but leave the index at 0, because OnClickDp is called from
  // the release.
  keyboard_->Press("downArrow");
  engine().RunFrames(5);
  EXPECT_EQ(GameNetwork::isDoules, 0);
  EXPECT_TRUE(KeyboardInput::DOWN);
  keyboard_->Release("downArrow");
  engine().Step();
  EXPECT_EQ(GameNetwork::isDoules, 1);
  EXPECT_FALSE(KeyboardInput::DOWN);
  // Two up taps go from 1 to 0 and then past the start to 3, the last of the fixture's four
  // categories.
  Key("upArrow");
  Key("upArrow");
  EXPECT_EQ(GameNetwork::isDoules, 3) << "up from the first category wraps to the last";
}

// SHIFT is one flag shared by two keys, with no count of how many are down. Pressing both sets it,
// and releasing the right one clears it while LSHIFT stays true.
TEST_F(KeyboardInputTest, ShiftFlags) {
  Load("Game", {.keyboard = true});
  engine().SetFixedDeltaTime(10.0);  // no fixed step for a while: pulses stay up
  keyboard_->Press("leftShift");
  keyboard_->Press("rightShift");
  engine().Step();
  EXPECT_TRUE(KeyboardInput::SHIFT);
  EXPECT_TRUE(KeyboardInput::SHIFTdown);
  EXPECT_TRUE(KeyboardInput::LSHIFTdown);
  keyboard_->Release("rightShift");
  engine().Step();
  EXPECT_FALSE(KeyboardInput::SHIFT) << "either release clears it, the other key still down";
  EXPECT_TRUE(KeyboardInput::LSHIFT);
  // With a short fixed interval again, one step reaches the fixed step that the Tap routines wait
  // for, and they lower the pulses although the left key is still held.
  engine().SetFixedDeltaTime(0.02);
  engine().Step();
  EXPECT_FALSE(KeyboardInput::SHIFTdown);
  EXPECT_FALSE(KeyboardInput::LSHIFTdown);
}

// mouseScroll keeps just the sign of y, so 2.0 is read as 1 and -1.0 as -1.
TEST_F(KeyboardInputTest, ScrollSignAndPointer) {
  Load("Game", {.keyboard = true});
  std::vector<int> seen;
  for (float dy : {2.0f, -1.0f}) {
    mouse_->SetStick("scroll", {0.0f, dy});
    engine().Step();
    seen.push_back(KeyboardInput::mouseScroll);
  }
  // No scroll is set before this step, and the stored sign must return to 0 instead of staying at
  // -1.
  engine().Step();
  seen.push_back(KeyboardInput::mouseScroll);
  EXPECT_EQ(seen, (std::vector<int>{1, -1, 0}));
  mouse_->SetStick("position", {120.0f, 40.0f});
  engine().Step();
  EXPECT_EQ(KeyboardInput::mousePos, glm::vec2(120.0f, 40.0f));
}

// Esc reaches the gamepad relay as a release of B, which opens the dialog; X then closes it.
TEST_F(KeyboardInputTest, EscOpensTheExitDialogThenYConfirmsAndXCancels) {
  GameNetwork::isFirstLogin = false;
  Load("Game", {.help = true, .keyboard = true});
  Key("escape");
  EXPECT_TRUE(DialogOpen());
  Key("x");
  EXPECT_FALSE(DialogOpen());
  Key("escape");
  // Clips played by the earlier keys are dropped here, so the one "select" belongs to Y.
  engine::AudioJournal::Clear();
  Key("y");
  EXPECT_EQ(Clips(), std::vector<std::string>{"select"});
}

// Load empties the audio journal as its last act, so an empty clip list means that none of these
// keys made a sound.
TEST_F(KeyboardInputTest, NoKeyClicksATileOrChangesTheVolume) {
  GameNetwork::isFirstLogin = false;
  Load("Game", {.keyboard = true});
  for (const char* key : {"a", "enter", "space", "numpadEnter"}) Key(key);
  EXPECT_TRUE(Clips().empty());
  EXPECT_EQ(host_->Count("setVolume"), 0u);
}

// The default mode: the gamepad relay is disabled and the keys still drive it.
TEST_F(KeyboardInputTest, KeyboardModeDrivesTheDisabledGamepadRelay) {
  GameNetwork::isFirstLogin = false;
  Load("Game", {.keyboard = true, .mode_switch = true});
  // The key relay finds its target by type, enabled or not, so disabling JoystickInput stops its
  // own gamepad input but not the calls forwarded to it.
  ASSERT_FALSE(relay_->Enabled());
  ASSERT_TRUE(keys_->Enabled());
  EXPECT_EQ(engine().settings().GetString("Input"), "Keyboard");
  // The gamepad tap comes first and must leave 0, so the later 1 can come only from the key.
  Tap(*pad_, "dpad/down");
  EXPECT_EQ(GameNetwork::isDoules, 0) << "the gamepad itself no longer reaches it";
  Key("downArrow");
  EXPECT_EQ(GameNetwork::isDoules, 1);
}

// isResertSystem is set to the opposite of first_login, so a case has one of the two flags on.
// During first login Q leads on and the arrows do not; otherwise B does, and Esc through the B it
// sends, while Q and down do not.
TEST_F(KeyboardInputTest, MainLeadsOnForWhichKeys) {
  struct Case {
    bool first_login;
    const char* key;
    bool leads_on;
  };
  for (const Case& c : {Case{true, "q", true}, Case{true, "upArrow", false},
                        Case{true, "leftArrow", false}, Case{false, "escape", true},
                        Case{false, "b", true}, Case{false, "q", false},
                        Case{false, "downArrow", false}}) {
    SCOPED_TRACE(c.key);
    Load("Main", {.keyboard = true});
    GameNetwork::isFirstLogin = c.first_login;
    GameNetwork::isResertSystem = !c.first_login;
    keyboard_->Press(c.key);
    engine().Step();
    keyboard_->Release(c.key);
    engine().Step();
    // A requested load has happened by now.
    EXPECT_EQ(engine().ActiveSceneName(), c.leads_on ? "browse" : "Main");
    // The flag is static and outlives the scene, so it is cleared before the next load and before
    // the mouse part below.
    GameNetwork::isResertSystem = false;
  }
  // The button goes down before Main is loaded again. The new scene's relay has a new action set
  // that did not see the press, so the release alone leads nowhere, while a complete click
  // afterwards does.
  mouse_->Press("leftButton");
  engine().Step();
  Load("Main", {.keyboard = true});
  GameNetwork::isFirstLogin = true;
  mouse_->Release("leftButton");
  engine().Step();
  // The second step gives a requested load time to happen, so that still being in Main is a
  // meaningful result.
  engine().Step();
  EXPECT_EQ(engine().ActiveSceneName(), "Main") << "a hold from before the scene is not seen";
  Tap(*mouse_, "leftButton");
  EXPECT_EQ(engine().ActiveSceneName(), "browse");
}

TEST_F(KeyboardInputTest, WithoutTargetOnlyTheLogLines) {
  Load("Game", {.keyboard = true});
  // relay_ must not be used after this; keys_ sits on the same object and goes on working without
  // a target.
  engine().Destroy(relay_);
  engine().Step();
  keys_->DebugMode = true;
  // Capture starts after the load, so the list holds three lines for each of the two keys. Esc
  // adds no extra line, because its BeforeRelease returns silently when it finds no relay.
  LogCapture log;
  Key("q");
  Key("escape");
  std::vector<std::string> lines;
  for (const auto& entry : log.Entries()) lines.push_back(entry.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Button pressed: Q", "BeginSetBtnKey = Q",
                                            "JoystickInput is null", "Button pressed: ESC",
                                            "BeginSetBtnKey = ESC", "JoystickInput is null"}));
}

TEST_F(KeyboardInputTest, ModeSwitch) {
  GameNetwork::isFirstLogin = false;
  {
    // The mode is matched by case: "keyboard" is not "Keyboard". The error is logged during the
    // load, so capture must start before it; both relays stay enabled and the stored text is left
    // as it was.
    LogCapture log;
    engine().settings().SetString("Input", "keyboard");
    Load("Game", {.keyboard = true, .mode_switch = true});
    EXPECT_TRUE(log.Contains(LogType::kError, "Bad string input for \"switchTo(mode)\" method!"));
    EXPECT_TRUE(relay_->Enabled());
    EXPECT_TRUE(keys_->Enabled());
    EXPECT_EQ(engine().settings().GetString("Input"), "keyboard");
  }
  ChangeMode::switchTo("Joystick");
  EXPECT_TRUE(relay_->Enabled());
  EXPECT_FALSE(keys_->Enabled());
  // After the restart the input system is installed and the scenes are registered again, while the
  // devices added in SetUp stay in use.
  test_engine_.Restart();
  InputSystem::Install(engine());
  for (const char* name : {"Main", "browse", "Game"}) {
    engine().RegisterScene(name, -1, [this](engine::Engine& e) { Build(e); });
  }
  Load("browse", {.keyboard = true, .mode_switch = true});
  EXPECT_TRUE(relay_->Enabled()) << "the stored mode holds after a restart";
  EXPECT_FALSE(keys_->Enabled());
  Tap(*pad_, "dpad/down");
  EXPECT_EQ(GameNetwork::isDoules, 1);
}

// The agreement screen: a panel holding both relays, and the scene the acceptance leads to.
class AgreementRelaysTest : public KeyboardInputTest {
 protected:
  // The two scene names differ only in case: "welcome" holds the panel, and the empty "Welcome" is
  // where acceptance leads. The stored key is deleted so that a loop can call this for each case
  // and start unaccepted.
  void LoadAgreement() {
    engine().RegisterScene("welcome", -1, [](engine::Engine& e) {
      engine::GameObject* panel = e.CreateObject("AgreementPanel");
      panel->AddComponent<JoyUIXieYoBoxstickInput>();
      panel->AddComponent<KeyboardUIXieYiBoxInput>();
    });
    engine().RegisterScene("Welcome", -1, [](engine::Engine&) {});
    engine().settings().DeleteKey(userXieyi::kAcceptedKey);
    engine().LoadSceneNow("welcome");
    engine().Step();
  }
  bool Accepted() {
    return engine().settings().GetInt(userXieyi::kAcceptedKey, 0) == 1 &&
           engine().PendingSceneLoad() == "Welcome";
  }
  // Unlike Tap, this does not step after the release, so the caller decides when the release is
  // delivered.
  void Press(engine::input::InputDevice& device, const char* control) {
    device.Press(control);
    engine().Step();
    device.Release(control);
  }
};

// Keyboard B accepts although the gamepad's buttonEast does not, because the keyboard relay
// ignores which key was released. A refused control must leave the key absent, not merely
// different from 1.
TEST_F(AgreementRelaysTest, WhichControlsAccept) {
  struct Case {
    engine::input::InputDevice* device;
    const char* control;
    bool accepts;
  };
  for (const Case& c : {Case{pad_, "buttonEast", false}, Case{pad_, "buttonWest", false},
                        Case{pad_, "buttonNorth", false}, Case{pad_, "select", false},
                        Case{pad_, "buttonSouth", true}, Case{pad_, "start", true},
                        Case{pad_, "dpad/left", true}, Case{keyboard_, "b", true},
                        Case{keyboard_, "escape", true}, Case{mouse_, "rightButton", true}}) {
    SCOPED_TRACE(c.control);
    LoadAgreement();
    Press(*c.device, c.control);
    engine().RunFrames(1);  // the release arrives; a load it asks for is pending
    if (c.accepts) {
      EXPECT_EQ(engine().ActiveSceneName(), "Welcome");
      EXPECT_EQ(engine().settings().GetInt(userXieyi::kAcceptedKey, 0), 1);
    } else {
      EXPECT_EQ(engine().ActiveSceneName(), "welcome");
      EXPECT_FALSE(engine().settings().HasKey(userXieyi::kAcceptedKey));
    }
  }
}

// Pointer and scroll have handlers that never reach ButtonUp, so nothing is forwarded. They are
// tried first, since accepting leaves the scene.
TEST_F(AgreementRelaysTest, StickFlickAcceptsPointerMovesDoNot) {
  LoadAgreement();
  mouse_->SetStick("position", {300.0f, 200.0f});
  mouse_->SetStick("scroll", {0.0f, 1.0f});
  engine().RunFrames(2);
  EXPECT_EQ(engine().ActiveSceneName(), "welcome");
  // A deflection of 0.3 followed by a return to the centre is enough to accept.
  pad_->SetStick("rightStick", {0.0f, 0.3f});
  engine().Step();
  pad_->SetStick("rightStick", {0.0f, 0.0f});
  engine().RunFrames(2);
  EXPECT_EQ(engine().ActiveSceneName(), "Welcome");
}

// The launcher menu worked from a keyboard (or a remote whose keys arrive as keys).
TEST_F(KeyboardInputTest, LauncherMenuKeys) {
  // The menu's shared state is static, so it is reset here and again at the end to keep this test
  // apart from others.
  JoyUIBoxstickInput::ResetSharedStateForTesting();
  JoyUIBoxstickInput* menu = nullptr;
  std::vector<engine::GameObject*> tips;
  // The scene function captures locals by reference and fills menu and tips when it runs, so both
  // are usable only after LoadSceneNow.
  engine().RegisterScene("launcher", -1, [&](engine::Engine& e) {
    engine::Engine::CreationBatch batch(e);
    std::vector<engine::ui::Button*> buttons;
    for (int i = 0; i < 3; ++i) {
      buttons.push_back(e.CreateObject("button" + std::to_string(i))->AddComponent<engine::ui::Button>());
    }
    for (const char* name : {"tip0", "tip1", "tip2"}) {
      tips.push_back(e.CreateObject(name));
      tips.back()->SetActive(false);
    }
    engine::GameObject* menu_object = e.CreateObject("menu");
    menu = menu_object->AddComponent<JoyUIBoxstickInput>();
    menu->button = buttons;
    menu->tips = tips;
    menu->tip0Text = e.CreateObject("tip0Text", tips[0])->AddComponent<engine::ui::Text>();
    menu->timeTextObj = e.CreateObject("banner");
    menu->timeText = e.CreateObject("bannerText", menu->timeTextObj)->AddComponent<engine::ui::Text>();
    menu_object->AddComponent<KeyboardUIBoxInput>();
  });
  engine().LoadSceneNow("launcher");
  engine().RunFrames(2);
  ASSERT_TRUE(tips[0]->ActiveSelf()) << "the first-run tip";
  // While the tip is up the right arrow is dropped by the GetIstips() check, and Esc matches no
  // branch of Forward, so the selection stays at 0.
  Key("rightArrow");
  Key("escape");
  EXPECT_EQ(menu->SelectedPosition(), 0);
  EXPECT_TRUE(tips[0]->ActiveSelf());
  Key("enter");
  EXPECT_FALSE(tips[0]->ActiveSelf()) << "a confirm key closes the tip";
  Key("rightArrow");
  EXPECT_EQ(menu->SelectedPosition(), 1);
  // With three entries, up goes from 1 to 0, left from 0 to 2, and down from 2 to 0.
  Key("upArrow");
  Key("leftArrow");
  EXPECT_EQ(menu->SelectedPosition(), 2) << "wraps at the start";
  Key("downArrow");
  EXPECT_EQ(menu->SelectedPosition(), 0) << "wraps at the end";
  JoyUIBoxstickInput::ResetSharedStateForTesting();
}

}  // namespace
}  // namespace kiosk
