#include "relays/JoystickInput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relays/testing/relay_scene_fixture.h"

namespace kiosk {
namespace {

using JoystickInputTest = testing::RelaySceneFixture;
using testing::Clips;

TEST_F(JoystickInputTest, CategoryStepsWrapInTheCarouselScenesOnly) {
  struct Case {
    const char* scene;
    const char* release;
    int before;
    int after;
  };
  for (const Case& c : {Case{"Game", "Up", 0, 3}, Case{"Game", "Up", 2, 1},
                        Case{"browse", "Dp", 3, 0}, Case{"browse", "Dp", 7, 0},
                        Case{"Game", "Up", -2, 3}, Case{"Main", "Up", 0, 0},
                        Case{"Main", "Dp", 1, 1}}) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.release + " " + std::to_string(c.before));
    GameNetwork::isFirstLogin = false;
    JoystickInput& relay = Load(c.scene);
    GameNetwork::isDoules = c.before;
    relay.ButtonUp(c.release);
    EXPECT_EQ(GameNetwork::isDoules, c.after);
    EXPECT_EQ(Clips().size(), c.before == c.after ? 0u : 1u) << "the select sound on a step";
    if (c.before != c.after) {
      EXPECT_FALSE(pay_->QRObject->ActiveSelf()) << "a step hides the pay pop-up";
    }
  }
}

// Without a session panel there is no menu length: a step up can lower the index, never wrap.
TEST_F(JoystickInputTest, CategoryStepWithoutPanelLowersButNeverWraps) {
  struct Case {
    const char* release;
    int before;
    int after;
  };
  for (const Case& c : {Case{"Up", 2, 1}, Case{"Up", 0, 0}, Case{"Dp", 1, 1}}) {
    SCOPED_TRACE(std::string(c.release) + std::to_string(c.before));
    GameNetwork::isFirstLogin = false;
    Load("Game", {.panel = false});
    GameNetwork::isDoules = c.before;
    relay_->ButtonUp(c.release);
    EXPECT_EQ(GameNetwork::isDoules, c.after);
  }
}

TEST_F(JoystickInputTest, BackYAndXWorkTheExitDialogInGame) {
  GameNetwork::isFirstLogin = false;
  JoystickInput& relay = Load("Game", {.help = true});
  relay.ButtonUp("B");
  EXPECT_TRUE(DialogOpen());
  EXPECT_EQ(Clips(), std::vector<std::string>{"close"});
  relay.ButtonUp("X");
  EXPECT_FALSE(DialogOpen());
  relay.ButtonUp("X");  // cancels (and sounds) even with the dialog already closed
  EXPECT_EQ(Clips(), (std::vector<std::string>{"close", "select", "select"}));

  relay.ButtonUp("B");
  engine::AudioJournal::Clear();
  relay.ButtonUp("Y");
  EXPECT_EQ(Clips(), std::vector<std::string>{"select"}) << "Y confirms the open dialog";
  EXPECT_EQ(engine().PendingSceneLoad(), "");
}

TEST_F(JoystickInputTest, HelpPictureBlocksAAndBAndYClosesIt) {
  GameNetwork::isFirstLogin = false;
  JoystickInput::isShowHelp = true;
  JoystickInput& relay = Load("Game", {.help = true});
  ASSERT_TRUE(relay.helpImage->ActiveSelf()) << "shown at the scene start while the flag is set";
  relay.ButtonUp("B");
  relay.ButtonUp("A");
  EXPECT_FALSE(DialogOpen());
  EXPECT_TRUE(Clips().empty());
  relay.ButtonUp("Y");
  EXPECT_FALSE(relay.helpImage->ActiveSelf());
  EXPECT_FALSE(JoystickInput::isShowHelp);
}

TEST_F(JoystickInputTest, BackLeavesBrowseForMain) {
  GameNetwork::isFirstLogin = false;
  Load("browse").ButtonUp("B");
  EXPECT_EQ(engine().PendingSceneLoad(), "Main");
}

TEST_F(JoystickInputTest, QuitPanelIsShownAnsweredAndHidden) {
  GameNetwork::isFirstLogin = false;
  for (bool tvbox : {false, true}) {
    SCOPED_TRACE(tvbox);
    GameNetwork::isTVBOX = tvbox;
    JoystickInput& relay = Load("Main", {.quit_panel = true});
    relay.ButtonUp("B");
    ASSERT_TRUE(relay.appQuit->ActiveSelf());
    relay.ButtonUp("X");
    EXPECT_FALSE(relay.appQuit->ActiveSelf());
    relay.ButtonUp("B");
    const int quits = engine().App().QuitCount();
    relay.ButtonUp("Y");
    if (tvbox) {
      EXPECT_EQ(engine().App().QuitCount(), quits);
      EXPECT_EQ(engine().PendingSceneLoad(), "browse") << "build index 0 is loaded";
    } else {
      EXPECT_EQ(engine().App().QuitCount(), quits + 1);
    }
  }
}

TEST_F(JoystickInputTest, VolumeKeysActInGameOnly) {
  GameNetwork::isFirstLogin = false;
  for (const char* scene : {"Main", "browse", "Game"}) {
    JoystickInput& relay = Load(scene);
    relay.ButtonUp("LB");
    relay.ButtonUp("RB");
  }
  std::vector<engine::testing::HostCall> expected{{"setVolume", {"1"}}, {"setVolume", {"0"}}};
  EXPECT_EQ(host_->CallsOf("setVolume"), expected);
}

TEST_F(JoystickInputTest, FirstLoginAndPostSessionRulesInMain) {
  struct Case {
    bool first_login;
    bool after_session;
    const char* release;  // "" for a stick release
    bool leads_on;
  };
  for (const Case& c : {Case{true, false, "A", true}, Case{true, false, "SELECT", false},
                        Case{true, false, "", true}, Case{false, true, "B", true},
                        Case{false, true, "SELECT", true}, Case{false, false, "A", false}}) {
    SCOPED_TRACE(std::string(c.release) + (c.first_login ? " first" : "") +
                 (c.after_session ? " after" : ""));
    JoystickInput& relay = Load("Main");
    GameNetwork::isFirstLogin = c.first_login;
    GameNetwork::isResertSystem = c.after_session;
    if (std::string(c.release).empty()) {
      relay.LeftStickChange({0.01f, 0.0f});
      relay.LeftStickChangeOver({0.0f, 0.0f});  // too small to step
    } else {
      relay.ButtonUp(c.release);
    }
    EXPECT_EQ(engine().PendingSceneLoad(), c.leads_on ? "browse" : "");
    GameNetwork::isResertSystem = false;
  }
}

TEST_F(JoystickInputTest, MainMovesOnAfter300SecondsWhateverTheInput) {
  GameNetwork::isFirstLogin = false;
  JoystickInput& relay = Load("Main");
  engine().Advance(200);
  relay.ButtonUp("Lp");
  engine().Advance(99);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  engine().Advance(2);
  EXPECT_EQ(engine().ActiveSceneName(), "browse");
}

// In keyboard mode the relay is disabled, yet its first frame ran and its operations work.
TEST_F(JoystickInputTest, DisabledRelayStaysCallable) {
  GameNetwork::isFirstLogin = false;
  JoystickInput& relay = Load("Game");
  relay.SetEnabled(false);
  GameNetwork::isDoules = 1;
  relay.OnClickDp();
  EXPECT_EQ(GameNetwork::isDoules, 2);
}

}  // namespace
}  // namespace kiosk
