#include "carousel/FadeCanvas.h"
#include "carousel/Vantrelle_Scroll.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_canvas_group.h"

namespace kiosk {
namespace {

// 30 frames a second: a 0.2 s fade takes 1/30 s per step, so a fade-in shows k/6 after k
// frames and is finished by the eighth.
class FadeCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    carousel_ = engine().CreateObject("Carousel")->AddComponent<Vantrelle_Scroll>();
    panel_ = engine().CreateObject("ImagesPanel");
    group_ = panel_->AddComponent<engine::ui::CanvasGroup>();
    fade_ = engine().CreateObject("Fader")->AddComponent<FadeCanvas>();
    fade_->canvasGroup = group_;
    fade_->FadeTime = 0.2f;
    engine().Step();  // a frame has run, so the unscaled frame time is 1/30 s
  }
  int refreshes() const { return carousel_ != nullptr ? carousel_->VisibilityRefreshCount() : 0; }

  engine::Engine& engine() { return *test_engine_; }

  engine::testing::TestEngine test_engine_;
  engine::GameObject* panel_ = nullptr;
  engine::ui::CanvasGroup* group_ = nullptr;
  FadeCanvas* fade_ = nullptr;
  Vantrelle_Scroll* carousel_ = nullptr;
};

TEST_F(FadeCanvasTest, FadeInSwitchesOnRampsOnUnscaledTimeAndRefreshesAtBothEnds) {
  panel_->SetActive(false);
  group_->alpha = 0.7f;
  engine().SetTimeScale(0);  // paused game time must not hold the fade back

  fade_->FadeIn();
  EXPECT_TRUE(panel_->ActiveSelf());
  EXPECT_FLOAT_EQ(group_->alpha, 0.0f);  // the first frame shows alpha 0
  EXPECT_EQ(refreshes(), 1);

  engine().RunFrames(3);
  EXPECT_NEAR(group_->alpha, 0.5f, 1e-4);
  EXPECT_EQ(refreshes(), 1);

  engine().RunFrames(5);
  EXPECT_FLOAT_EQ(group_->alpha, 1.0f);
  EXPECT_EQ(refreshes(), 2);
  EXPECT_EQ(fade_->RoutineCount(), 0u);
}

TEST_F(FadeCanvasTest, FadeInWithoutCarouselLeavesThePanelAlone) {
  engine().Destroy(carousel_->GetGameObject());
  carousel_ = nullptr;
  engine().Step();
  panel_->SetActive(false);
  group_->alpha = 0.7f;

  fade_->FadeIn();
  engine().RunFrames(10);
  EXPECT_FALSE(panel_->ActiveSelf());
  EXPECT_FLOAT_EQ(group_->alpha, 0.7f);
}

TEST_F(FadeCanvasTest, FadeOutEndsAtZeroAndSwitchesOffOnlyWhenAsked) {
  struct Case {
    const char* name;
    bool start_active;
    bool deactivate;
    bool end_active;
  };
  const Case cases[] = {
      {"active panel, deactivate", true, true, false},
      {"active panel, keep on", true, false, true},
      {"panel already off stays off", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel_->SetActive(c.start_active);
    fade_->DeactivateObject = c.deactivate;
    group_->alpha = 0.3f;

    fade_->FadeOut();
    EXPECT_FLOAT_EQ(group_->alpha, 1.0f);  // fixed start value, whatever the alpha was
    engine().RunFrames(3);
    EXPECT_NEAR(group_->alpha, 0.5f, 1e-4);
    EXPECT_EQ(panel_->ActiveSelf(), c.start_active);
    engine().RunFrames(5);
    EXPECT_FLOAT_EQ(group_->alpha, 0.0f);
    EXPECT_EQ(panel_->ActiveSelf(), c.end_active);
  }
  EXPECT_EQ(refreshes(), 0);  // a fade-out never refreshes the tiles
}

TEST_F(FadeCanvasTest, NoFadeTimeEndsAtOnceWithoutANotANumberAlpha) {
  fade_->FadeTime = 0;
  fade_->DeactivateObject = true;
  panel_->SetActive(true);
  fade_->FadeOut();
  engine().RunFrames(1);
  EXPECT_FLOAT_EQ(group_->alpha, 0.0f);  // 0 / 0 would leave NaN on screen for a frame
  EXPECT_FALSE(panel_->ActiveSelf());
}

TEST_F(FadeCanvasTest, FadeInDuringFadeOutJumpsToTransparentAndWins) {
  fade_->FadeOut();
  engine().RunFrames(3);
  ASSERT_NEAR(group_->alpha, 0.5f, 1e-4);

  fade_->FadeIn();
  EXPECT_FLOAT_EQ(group_->alpha, 0.0f);
  EXPECT_TRUE(panel_->ActiveSelf());
  EXPECT_EQ(fade_->RoutineCount(), 1u);

  engine().RunFrames(20);
  EXPECT_FLOAT_EQ(group_->alpha, 1.0f);
  EXPECT_TRUE(panel_->ActiveSelf());  // the stopped fade-out never switches it off
}

TEST_F(FadeCanvasTest, DestroyingTheFaderMidFadeFreezesTheAlpha) {
  fade_->FadeOut();
  engine().RunFrames(3);

  // Destruction takes effect at the end of the frame, after that frame's fade step.
  engine().Destroy(fade_);
  engine().Step();
  const float frozen = group_->alpha;
  EXPECT_GT(frozen, 0.0f);
  engine().RunFrames(10);
  EXPECT_FLOAT_EQ(group_->alpha, frozen);
  EXPECT_TRUE(panel_->ActiveSelf());
}

}  // namespace
}  // namespace kiosk
