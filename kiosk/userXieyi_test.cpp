/*
 * Checks the agreement gate across restarts of the engine, since its whole effect rests on a
 * setting kept on disk. Start registers the scenes, loads the one with the gate and runs the frame
 * in which the gate decides; a probe on the panel counts its showings, and the active scene name
 * tells whether the gate moved on.
 */
#include "kiosk/userXieyi.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/testing/test_engine.h"

namespace kiosk {
namespace {

// Counts how often the agreement panel was shown.
class ShownProbe : public engine::Component {
 public:
  // Must be set before the panel is first enabled, since OnEnable writes through it unchecked. The
  // scene builder adds the probe to an inactive panel and sets the pointer at once.
  int* shown = nullptr;
  void OnEnable() override { ++*shown; }
};

class UserXieyiTest : public ::testing::Test {
 protected:
  engine::Engine& engine() { return *test_engine_; }

  // Takes the engine as a parameter because Restart hands out another one, which needs its scenes
  // registered again.
  void RegisterScenes(engine::Engine& e) {
    // "welcome" holds the gate and "Welcome" is where it leads; the two names differ only in the
    // case of the first letter.
    e.RegisterScene("welcome", 0, [this](engine::Engine& en) {
      engine::Engine::CreationBatch batch(en);
      engine::GameObject* panel = en.CreateObject("agreement");
      panel->SetActive(false);
      panel->AddComponent<ShownProbe>()->shown = &panel_shown_;
      gate_ = en.CreateObject("gate")->AddComponent<userXieyi>();
      gate_->myObject = panel;
    });
    e.RegisterScene("Welcome", 1, [](engine::Engine&) {});
  }

  // Starts the agreement scene and runs its first frame.
  void Start(engine::Engine& e) {
    // Set back to zero so the count covers this start alone.
    panel_shown_ = 0;
    RegisterScenes(e);
    e.LoadSceneNow("welcome");
    e.RunFrames(1);
  }

  engine::testing::TestEngine test_engine_;
  userXieyi* gate_ = nullptr;
  int panel_shown_ = 0;
};

TEST_F(UserXieyiTest, AcceptedOnceSkipsTheAgreementForGood) {
  Start(engine());
  EXPECT_EQ(panel_shown_, 1);
  EXPECT_EQ(engine().ActiveSceneName(), "welcome");

  gate_->OnClickGotoWelcome();
  EXPECT_EQ(engine().settings().GetInt("isuserXieyiFirst"), 1);
  EXPECT_FALSE(engine().settings().HasUnsavedChanges());  // on disk before the scene changes
  engine().RunFrames(1);
  EXPECT_EQ(engine().ActiveSceneName(), "Welcome");

  // Two restarts, to show that a start which skips the agreement leaves the acceptance stored for
  // the next one.
  for (int run = 0; run < 2; ++run) {
    engine::Engine& restarted = test_engine_.Restart();
    Start(restarted);
    EXPECT_EQ(panel_shown_, 0) << "run " << run;
    EXPECT_EQ(restarted.ActiveSceneName(), "Welcome") << "run " << run;
  }
}

TEST_F(UserXieyiTest, RefusingQuitsAndTheNextStartAsksAgain) {
  Start(engine());
  gate_->OnClickExit();
  EXPECT_TRUE(engine().QuitRequested());
  // Refusing leaves no key at all, not even a 0, so the next start is a first run again.
  EXPECT_FALSE(engine().settings().HasKey("isuserXieyiFirst"));

  engine::Engine& restarted = test_engine_.Restart();
  Start(restarted);
  EXPECT_EQ(panel_shown_, 1);
  EXPECT_EQ(restarted.ActiveSceneName(), "welcome");
  EXPECT_FALSE(restarted.QuitRequested());
}

// The relays of the agreement screen write the same setting; anything but 0 counts as accepted.
TEST_F(UserXieyiTest, StoredSettingDecidesOnTheFirstFrame) {
  struct Case {
    int stored;
    bool skipped;
  } cases[] = {{0, false}, {1, true}, {2, true}, {-1, true}};
  for (const Case& c : cases) {
    engine::Engine& e = test_engine_.Restart();
    // Written before Start, because the gate reads the setting on its first frame. Each case
    // overwrites the value left by the one before.
    e.settings().SetInt("isuserXieyiFirst", c.stored);
    Start(e);
    EXPECT_EQ(panel_shown_, c.skipped ? 0 : 1) << "stored " << c.stored;
    EXPECT_EQ(e.ActiveSceneName(), c.skipped ? "Welcome" : "welcome") << "stored " << c.stored;
  }
}

}  // namespace
}  // namespace kiosk
