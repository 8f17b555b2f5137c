/*
 * Checks the corner-based visibility test and the component that applies it to a tile's content.
 * The fixture makes a square screen and a matching main camera, so rectangles can be placed
 * directly in pixels. The first two tests query the static functions, the other two call UpdateNow
 * and read the content's active flag.
 */
#include "carousel/RendererExtensions.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "carousel/ShowUIWhenIsVisible.h"
#include "engine/ui/camera.h"
#include "engine/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/transform.h"
#include "engine/ui/ui_canvas.h"

namespace kiosk {
namespace {

using engine::ui::Canvas;

// A 1024 x 1024 screen seen by an orthographic camera that maps world units one to one onto
// pixels; powers of two keep the projection exact, so corners can sit right on the edges.
class VisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Canvas::SetScreenSize(1024, 1024);
    engine::GameObject* eye = engine().CreateObject("Main Camera");
    camera_ = eye->AddComponent<engine::Camera>();
    camera_->orthographic = true;
    // Half the height of the view: 512 shows 1024 world units across 1024 pixels.
    camera_->orthographicSize = 512;
    camera_->taggedMain = true;
    // Placed over the middle of the screen, so that the world origin falls on pixel (0, 0).
    engine::GetTransform(*eye).SetPosition({512, 512, -10});
  }
  // The screen size is shared by the whole process and would otherwise carry over into tests that
  // run later.
  void TearDown() override { Canvas::SetScreenSize(1920, 1080); }

  engine::Engine& engine() { return *test_engine_; }

  // A root rectangle whose lower-left corner is at `lower_left` in world units (= pixels).
  engine::RectTransform* MakeRect(glm::vec2 lower_left, glm::vec2 size = {100, 100}) {
    engine::GameObject* object = engine().CreateObject("Tile");
    auto* rect = object->AddComponent<engine::RectTransform>();
    // With the pivot in the lower-left corner, anchoredPosition is the place of that corner: 100
    // wide at x = 924 ends at x = 1024.
    rect->pivot = {0, 0};
    rect->sizeDelta = size;
    rect->anchoredPosition = lower_left;
    return rect;
  }

  engine::testing::TestEngine test_engine_;
  engine::Camera* camera_ = nullptr;
};

TEST_F(VisibilityTest, CornersCountInsideTheHalfOpenScreen) {
  struct Case {
    const char* name;
    glm::vec2 lower_left;
    bool visible;
    bool fully;
  };
  // All rectangles are 100 x 100. At (-99.5, -99.5) just the corner (0.5, 0.5) is inside. At (924,
  // 100) the two right corners have x = 1024 and drop out while the two left ones count, so the
  // result is visible but not fully.
  const Case cases[] = {
      {"well inside", {100, 100}, true, true},
      {"only upper-right corner just inside", {-99.5f, -99.5f}, true, false},
      {"lower-left corner exactly at the origin", {0, 0}, true, true},
      {"right edge exactly at x = width", {924, 100}, true, false},
      {"left edge exactly at x = width", {1024, 100}, false, false},
      {"top edge exactly at y = height", {100, 924}, true, false},
      {"bottom edge exactly at y = height", {100, 1024}, false, false},
      {"wholly left of the screen", {-200, 100}, false, false},
  };
  for (const Case& c : cases) {
    // Adds the case name to a failure message, since all cases share the same two checks.
    SCOPED_TRACE(c.name);
    engine::RectTransform* rect = MakeRect(c.lower_left);
    EXPECT_EQ(RendererExtensions::IsVisibleFrom(rect, camera_), c.visible);
    EXPECT_EQ(RendererExtensions::IsFullyVisibleFrom(rect, camera_), c.fully);
  }
}

TEST_F(VisibilityTest, MissingCameraOrRectangleCountsAsOffScreen) {
  // Well inside the screen, so a false result below can only come from the null argument.
  engine::RectTransform* rect = MakeRect({100, 100});
  EXPECT_FALSE(RendererExtensions::IsVisibleFrom(rect, nullptr));
  EXPECT_FALSE(RendererExtensions::IsVisibleFrom(nullptr, camera_));
  EXPECT_FALSE(RendererExtensions::IsFullyVisibleFrom(nullptr, camera_));
}

TEST_F(VisibilityTest, UpdateNowMatchesContentToVisibilityAndKeepsItUntilTheNextRefresh) {
  engine::RectTransform* rect = MakeRect({100, 100});
  engine::GameObject* content = engine().CreateObject("Content", rect->GetGameObject());
  // Starts inactive, so the first check passes only if UpdateNow really switches it on.
  content->SetActive(false);
  auto* visibility = rect->GetGameObject()->AddComponent<ShowUIWhenIsVisible>();
  visibility->content = content;
  visibility->rectTransform = rect;

  visibility->UpdateNow();
  EXPECT_TRUE(content->ActiveSelf());

  // Moved off screen by other means: nothing hides the content until it is refreshed.
  rect->anchoredPosition = {2000, 100};
  // Three frames would give a per-frame refresh time to act; the flag staying true shows that
  // there is none.
  engine().RunFrames(3);
  EXPECT_TRUE(content->ActiveSelf());
  visibility->UpdateNow();
  EXPECT_FALSE(content->ActiveSelf());

  // Hidden content must be able to come back. The rectangle belongs to the parent object, so it
  // can still be measured while the content is inactive.
  rect->anchoredPosition = {100, 100};
  visibility->UpdateNow();
  EXPECT_TRUE(content->ActiveSelf());
}

TEST_F(VisibilityTest, UpdateNowWithoutMainCameraHidesTheContent) {
  // Without the tag there is no main camera to find. The rectangle itself is on screen, so only
  // the missing camera can account for the hidden content.
  camera_->taggedMain = false;
  engine::RectTransform* rect = MakeRect({100, 100});
  engine::GameObject* content = engine().CreateObject("Content", rect->GetGameObject());
  auto* visibility = rect->GetGameObject()->AddComponent<ShowUIWhenIsVisible>();
  visibility->content = content;
  visibility->rectTransform = rect;

  visibility->UpdateNow();
  EXPECT_FALSE(content->ActiveSelf());
}

}  // namespace
}  // namespace kiosk
