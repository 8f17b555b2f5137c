// The relays on the scenes the kiosk builds: the InputHandler object of "Main", "browse" and
// "Game", and the gamepad relay's steps on the real carousel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carousel/MyCustomElementUI.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/engine.h"
#include "engine/media/audio.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameTypeList.h"
#include "kiosk/ShowUserInfo.h"
#include "relays/ChangeMode.h"
#include "relays/JoystickInput.h"
#include "relays/KeyboardInput.h"
#include "scenes/KioskScenes.h"

namespace kiosk {
namespace {

std::shared_ptr<GameList> Games(int category, int count) {
  std::vector<GameTypeList> games;
  for (int i = 0; i < count; ++i) {
    GameTypeList g;
    g.doubles = "0";
    g.index = std::to_string(100 * category + i);
    g.name = "Game " + g.index;
    g.path = "com.example.game" + g.index;
    g.smallpic = "pic" + g.index + ".png";
    games.push_back(g);
  }
  return std::make_shared<GameList>(std::move(games));
}

class InputHandlerSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    JoystickInput::ResetStateForTesting();
    // Set after the resets, so they can't overwrite it.
    GameNetwork::isFirstLogin = false;
    scenes::RegisterKioskScenes(engine(), "kiosk");
  }
  void TearDown() override {
    GameNetwork::ResetSharedStateForTesting();
    JoystickInput::ResetStateForTesting();
  }
  engine::Engine& engine() { return *test_engine_; }

  JoystickInput* Load(const std::string& scene) {
    engine().LoadScene(scene);
    // The step and the second of engine time pass before the relay is looked up, so the pointer
    // belongs to the new scene. A pointer from an earlier Load must not be used after the next
    // one.
    engine().Step();
    engine().Advance(1.0);
    return engine().FindComponent<JoystickInput>();
  }
  std::vector<std::string> Clips() {
    std::vector<std::string> clips;
    for (const engine::AudioPlay& play : engine::AudioJournal::Entries()) clips.push_back(play.clip);
    return clips;
  }

  engine::testing::TestEngine test_engine_;
};

TEST_F(InputHandlerSceneTest, EveryCarouselSceneHoldsBothRelaysAndTheSwitch) {
  for (const char* scene : {"Main", "browse", "Game"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine::GameObject* handler = engine().FindObject("InputHandler");
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->GetComponent<ChangeMode>(), nullptr);
    auto* gamepad = handler->GetComponent<JoystickInput>();
    auto* keyboard = handler->GetComponent<KeyboardInput>();
    ASSERT_NE(gamepad, nullptr);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_FALSE(gamepad->Enabled()) << "no stored mode: keyboard";
    EXPECT_TRUE(keyboard->Enabled());
    // BuildMain gives its relay no strip, so these two checks are for the carousel scenes only.
    if (std::string(scene) != "Main") {
      EXPECT_NE(gamepad->vantrelle_Scroll, nullptr);
      EXPECT_EQ(engine().FindComponent<ShowUserInfo>()->btnGameAll.size(), 14u);
    }
  }
  // The test stores no mode itself, so this value was written while the scenes ran.
  EXPECT_EQ(engine().settings().GetString("Input"), "Keyboard");
}

TEST_F(InputHandlerSceneTest, AWithoutSelectionDoesNothing) {
  GameNetwork::isDoules = 13;  // the customer-service tab: no list, no tiles
  JoystickInput* relay = Load("browse");
  ASSERT_EQ(Vantrelle_Scroll::instance.Get()->selectedElementID, -1);
  // Drops what loading the scene may have played, so that only clips caused by the button count.
  engine::AudioJournal::Clear();
  relay->ButtonUp("A");
  EXPECT_TRUE(Clips().empty());
  EXPECT_EQ(Vantrelle_Scroll::instance.Get()->selectedElementID, -1);
}

TEST_F(InputHandlerSceneTest, TwoCategoryStepsScheduleOneSelectionOneSecondAfterTheFirst) {
  // Categories 0 to 2 all get games, so the tab reached by the two steps has tiles to select.
  for (int c = 0; c < 3; ++c) GameNetwork::myCustomGameTypeList[c] = Games(c, 6);
  JoystickInput* relay = Load("browse");
  relay->ButtonUp("Dp");
  engine().Advance(0.5);
  relay->ButtonUp("Dp");
  EXPECT_EQ(GameNetwork::isDoules, 2);
  // Now 0.9 s after the first step and 0.4 s after the second: the selection is still pending.
  engine().Advance(0.4);
  EXPECT_TRUE(relay->IsInvoking("showBtn"));
  EXPECT_EQ(Vantrelle_Scroll::instance.Get()->selectedElementID, -1) << "the rebuilt strip selects nothing";
  // Now 1.1 s after the first step. Had the second step restarted the delay, the call would still
  // be waiting until 1.5 s.
  engine().Advance(0.2);
  EXPECT_FALSE(relay->IsInvoking("showBtn")) << "ran 1 s after the first step";
  Vantrelle_Scroll* strip = Vantrelle_Scroll::instance.Get();
  ASSERT_EQ(strip->buttons.size(), 6u);
  EXPECT_NE(strip->selectedElementID, -1) << "a tile on screen was selected";
  // The first 17 characters are "com.example.game" and the first digit of the index, which is 2
  // for category 2.
  EXPECT_EQ(strip->elements[static_cast<size_t>(strip->selectedElementID)]->path.substr(0, 17),
            "com.example.game2");
}

TEST_F(InputHandlerSceneTest, NoTileOnScreenNothingSelected) {
  GameNetwork::myCustomGameTypeList[0] = Games(0, 4);
  GameNetwork::isDoules = 0;
  JoystickInput* relay = Load("Game");
  // Up from tab 0 wraps round to 13.
  relay->ButtonUp("Up");  // to the customer-service tab: nothing to show
  EXPECT_EQ(GameNetwork::isDoules, 13);
  // Longer than the 1 s delay seen in the test above, so a pending selection has had time to run.
  engine().Advance(1.5);
  EXPECT_EQ(Vantrelle_Scroll::instance.Get()->selectedElementID, -1);
}

}  // namespace
}  // namespace kiosk
