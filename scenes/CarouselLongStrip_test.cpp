// A long strip on the scene the kiosk builds ("browse"): the tiles whose content is shown are
// exactly those on screen after every kind of move, and a category too long for one frame is
// made over several frames, hidden until it is complete, then selected and centred as a
// short one is.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "carousel/MyCustomData.h"
#include "carousel/MyCustomElementUI.h"
#include "carousel/RendererExtensions.h"
#include "carousel/ShowUIWhenIsVisible.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_pointer.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameTypeList.h"
#include "scenes/KioskScenes.h"

namespace kiosk {
namespace {

// More than one frame's share of tiles, and not a multiple of it.
constexpr int kLong = static_cast<int>(Vantrelle_Scroll::kTilesPerFrame) * 2 + 50;

std::shared_ptr<GameList> Games(int count, const std::string& prefix = "Game ") {
  auto games = std::make_shared<GameList>();
  for (int i = 0; i < count; ++i) {
    GameTypeList g;
    g.index = std::to_string(1000 + i);
    g.name = prefix + std::to_string(i);
    g.path = "com.example.game" + std::to_string(i);
    g.bigpic = "Title " + std::to_string(i);
    g.doubles = "0";
    g.smallpic = "pic" + std::to_string(i) + ".png";
    games->push_back(std::move(g));
  }
  return games;
}

class CarouselLongStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    scenes::RegisterKioskScenes(engine(), "kiosk");
  }
  void TearDown() override { GameNetwork::ResetSharedStateForTesting(); }

  engine::Engine& engine() { return *test_engine_; }

  void Load(int count) {
    GameNetwork::myCustomGameTypeList[0] = Games(count);
    engine().LoadScene("browse");
    engine().Step();
    carousel_ = Vantrelle_Scroll::instance.Get();
    ASSERT_NE(carousel_, nullptr);
    engine().Advance(1.5);
  }

  static engine::GameObject* Content(engine::GameObject* button) {
    return button->GetComponent<ShowUIWhenIsVisible>()->content;
  }

  // What refreshing every visible tile would give: content on exactly for the tiles on screen.
  void ExpectOnlyTilesOnScreenShown() {
    const engine::Camera* camera = engine::Camera::Main(engine());
    ASSERT_NE(camera, nullptr);
    int shown = 0;
    for (engine::GameObject* button : carousel_->activeButtons) {
      const bool on_screen =
          RendererExtensions::IsVisibleFrom(engine::FindRectTransform(*button), camera);
      SCOPED_TRACE("tile " + std::to_string(button->GetComponent<MyCustomElementUI>()->elementID));
      EXPECT_EQ(Content(button)->ActiveSelf(), on_screen);
      if (on_screen) ++shown;
    }
    EXPECT_GT(shown, 0);
  }

  // Tiles drawn with their content (a hidden tile keeps its content's flag, but is not drawn).
  int ShownCount() const {
    int shown = 0;
    for (const auto& child : carousel_->parentImagesList->GetGameObject()->Children()) {
      auto* visibility = child->GetComponent<ShowUIWhenIsVisible>();
      if (visibility != nullptr && visibility->content->ActiveInHierarchy()) ++shown;
    }
    return shown;
  }

  // A category change as the gamepad relay makes it.
  void ChangeCategory(int category, bool select_first) {
    GameNetwork::isDoules = category;
    carousel_->selectRandomAtStart = select_first;
    carousel_->ClearButtons();
    carousel_->LerpToNearestButton();
    carousel_->StartRoutine(carousel_->Restart());
  }

  size_t StripChildren() const { return carousel_->parentImagesList->GetGameObject()->Children().size(); }

  engine::testing::TestEngine test_engine_;
  Vantrelle_Scroll* carousel_ = nullptr;
};

TEST_F(CarouselLongStripTest, ShownTilesAreExactlyThoseOnScreenAfterEveryMove) {
  Load(kLong);
  ASSERT_EQ(carousel_->buttons.size(), static_cast<size_t>(kLong));
  engine::ui::PointerEventData drag;
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"after the build", [] {}},
      {"three quick moves right", [&] {
         for (int i = 0; i < 3; ++i) {
           carousel_->SelectUpOrRightButton_Click();
           engine().RunFrames(2);
         }
       }},
      {"left from the first wraps to the far end", [&] {
         carousel_->SelectButtonByID_Click(0);
         engine().Advance(1.0);
         carousel_->SelectDownOrLeftButton_Click();
       }},
      {"a jump into the middle", [&] { carousel_->SelectButtonByID_Click(kLong / 2 + 1); }},
      {"a drag of three and a half tiles", [&] {
         engine::ui::SendBeginDrag(*carousel_->scrollRect->GetGameObject(), drag);
         drag.delta = {-340 * 3.5f, 0};
         engine::ui::SendDrag(*carousel_->scrollRect->GetGameObject(), drag);
         engine().RunFrames(12);
         engine::ui::SendEndDrag(*carousel_->scrollRect->GetGameObject(), drag);
       }},
      // These refresh before the row is laid out again (tiles placed as they were): the next
      // refresh, here a scroll event, puts right what is on screen.
      {"a search that keeps every tenth game or so", [&] {
         carousel_->searchInputField->SetText("Game 1");
         engine().RunFrames(1);
         carousel_->OnScroll();
       }},
      {"ordered by name", [&] {
         carousel_->OrderByDropDown->SetValue(1);
         engine().RunFrames(1);
         carousel_->OnScroll();
       }},
      {"the search cleared", [&] { carousel_->searchInputField->SetText(""); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    engine().Advance(1.0);
    ExpectOnlyTilesOnScreenShown();
    // Off-screen tiles stay hidden: a handful are drawn, not the catalogue.
    EXPECT_LE(ShownCount(), 10);
  }
}

TEST_F(CarouselLongStripTest, UprightStripShowsExactlyTheTilesOnScreen) {
  Load(kLong);
  carousel_->vertical = true;
  ChangeCategory(0, /*select_first=*/true);
  engine().Advance(1.5);
  ExpectOnlyTilesOnScreenShown();
  carousel_->SelectButtonByID_Click(kLong - 3);
  engine().Advance(1.0);
  ExpectOnlyTilesOnScreenShown();
}

TEST_F(CarouselLongStripTest, LongCategoryIsMadeOverFramesHiddenThenSelectedAndCentred) {
  GameNetwork::myCustomGameTypeList[0] = Games(kLong);
  engine().LoadScene("browse");
  engine().Step();
  carousel_ = Vantrelle_Scroll::instance.Get();
  ASSERT_NE(carousel_, nullptr);
  // The first step waits 0.1 s; then a frame's share of tiles a frame, none of them shown and
  // nothing selected until the last.
  std::vector<size_t> made;
  for (int frame = 0; frame < 12 && carousel_->selectedElementID < 0; ++frame) {
    engine().Step();
    if (carousel_->selectedElementID < 0) {
      EXPECT_EQ(ShownCount(), 0) << "frame " << frame;
      if (!carousel_->buttons.empty()) made.push_back(carousel_->buttons.size());
    }
  }
  const size_t share = Vantrelle_Scroll::kTilesPerFrame;
  EXPECT_EQ(made, (std::vector<size_t>{share, 2 * share}));
  ASSERT_EQ(carousel_->buttons.size(), static_cast<size_t>(kLong));
  EXPECT_EQ(carousel_->selectedElementID, 0);
  EXPECT_EQ(carousel_->activeButtons.size(), static_cast<size_t>(kLong));
  for (int i = 0; i < kLong; ++i) {
    MyCustomElementUI* tile = carousel_->elements[static_cast<size_t>(i)];
    ASSERT_EQ(tile->elementID, i);
    ASSERT_EQ(tile->elementPos, i);
    ASSERT_EQ(tile->path, "com.example.game" + std::to_string(i));  // catalogue order
  }
  engine().Advance(1.0);
  // Centred as any strip: the first tile on the centre marker.
  const glm::vec3 first = engine::GetTransform(*carousel_->buttons[0]).Position();
  EXPECT_NEAR(first.x, carousel_->center->Position().x, 1e-2f);
  EXPECT_TRUE(carousel_->scrollRect->horizontal);
  ExpectOnlyTilesOnScreenShown();
}

TEST_F(CarouselLongStripTest, ACategoryChangeDuringALongBuildLeavesOnlyTheNewStrip) {
  Load(3);
  GameNetwork::myCustomGameTypeList[1] = Games(kLong, "Old ");
  GameNetwork::myCustomGameTypeList[2] = Games(kLong + 7, "New ");
  ChangeCategory(1, /*select_first=*/false);
  engine().Advance(0.1);
  engine().RunFrames(1);  // part of category 1 made
  ASSERT_GT(carousel_->buttons.size(), 0u);
  ASSERT_LT(carousel_->buttons.size(), static_cast<size_t>(kLong));
  ChangeCategory(2, /*select_first=*/true);
  engine().Advance(1.5);
  ASSERT_EQ(carousel_->buttons.size(), static_cast<size_t>(kLong + 7));
  EXPECT_EQ(StripChildren(), static_cast<size_t>(kLong + 7));
  for (MyCustomElementUI* tile : carousel_->elements) {
    ASSERT_EQ(tile->myCustomData->versionData.rfind("New ", 0), 0u) << tile->myCustomData->versionData;
  }
  EXPECT_EQ(carousel_->selectedElementID, 0);
  ExpectOnlyTilesOnScreenShown();

  // To a category without a list while a long one is being made: an empty strip.
  ChangeCategory(1, /*select_first=*/true);
  engine().Advance(0.1);
  engine().RunFrames(1);
  ChangeCategory(13, /*select_first=*/true);
  engine().Advance(1.5);
  EXPECT_TRUE(carousel_->buttons.empty());
  EXPECT_EQ(StripChildren(), 0u);
  EXPECT_EQ(carousel_->selectedElementID, -1);

  // Leaving the scene half-way through a long build.
  ChangeCategory(1, /*select_first=*/true);
  engine().Advance(0.1);
  engine().RunFrames(1);
  engine().LoadScene("Main");
  engine().Advance(1.0);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
}

}  // namespace
}  // namespace kiosk
