// UI geometry: rectangles through their parents, world corners, layout groups, scroll views
// and camera projection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ui/camera.h"
#include "engine/core/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_layout.h"

namespace engine {
namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

RectTransform* AddRect(Engine& engine, const char* name, GameObject* parent, glm::vec2 size) {
  auto* rect = engine.CreateObject(name, parent)->AddComponent<RectTransform>();
  rect->sizeDelta = size;
  return rect;
}

TEST(RectTransformTest, AnchorsAndPivotPlaceRectanglesThroughTwoLevels) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  RectTransform* root = AddRect(engine, "Root", nullptr, {800, 600});
  // Stretched over the root less 10 left and right, 20 top and bottom, pivot at its lower left.
  RectTransform* panel = AddRect(engine, "Panel", root->GetGameObject(), {-20, -40});
  panel->anchorMin = {0, 0};
  panel->anchorMax = {1, 1};
  panel->pivot = {0, 0};
  // Pinned to the panel's upper-right corner, 10 units in.
  RectTransform* badge = AddRect(engine, "Badge", panel->GetGameObject(), {100, 50});
  badge->anchorMin = badge->anchorMax = {1, 1};
  badge->pivot = {1, 1};
  badge->anchoredPosition = {-10, -10};

  EXPECT_EQ(panel->rect().width, 780);
  EXPECT_EQ(panel->rect().height, 560);
  EXPECT_EQ(panel->rect().x, 0);
  ExpectNear(panel->Position(), {-400, -300, 0});
  EXPECT_EQ(badge->rect().x, -100);
  EXPECT_EQ(badge->rect().y, -50);
  ExpectNear(badge->LocalPosition(), {770, 550, 0});
  ExpectNear(badge->Position(), {370, 250, 0});

  // Resizing the root carries through both levels.
  root->sizeDelta = {1000, 600};
  EXPECT_EQ(panel->rect().width, 980);
  ExpectNear(badge->Position(), {470, 250, 0});

  // Placing in the world rewrites the anchored position; SetSize keeps the anchors.
  badge->SetPosition({0, 0, 5});
  EXPECT_NEAR(badge->anchoredPosition.x, 500 - 980, 1e-3);  // (0, 0) is (500, 300) in the panel
  EXPECT_NEAR(badge->anchoredPosition.y, 300 - 560, 1e-3);
  ExpectNear(badge->Position(), {0, 0, 5});
  panel->SetSize({500, 500});
  EXPECT_EQ(panel->anchorMax.x, 1);
  EXPECT_EQ(panel->rect().width, 500);
  EXPECT_EQ(panel->rect().height, 500);
}

TEST(RectTransformTest, WorldCornersFollowScaleAndRotationOfParents) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* holder = engine.CreateObject("Holder");
  Transform& turn = GetTransform(*holder);  // a plain transform, added on demand
  EXPECT_EQ(&GetTransform(*holder), &turn);
  turn.SetLocalPosition({10, 0, 0});
  turn.localScale = {2, 2, 2};
  turn.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  // An object without a transform in between counts as the identity.
  GameObject* plain = engine.CreateObject("Group", holder);
  RectTransform* rect = AddRect(engine, "Rect", plain, {100, 50});
  rect->pivot = {0, 0};
  EXPECT_EQ(FindTransform(*plain), nullptr);

  std::array<glm::vec3, 4> corners;
  rect->GetWorldCorners(corners);
  ExpectNear(corners[0], {10, 0, 0});     // lower left
  ExpectNear(corners[1], {-90, 0, 0});    // upper left
  ExpectNear(corners[2], {-90, 200, 0});  // upper right
  ExpectNear(corners[3], {10, 200, 0});   // lower right
  ExpectNear(rect->LossyScale(), {2, 2, 2});
  EXPECT_NEAR(glm::degrees(glm::roll(rect->Rotation())), 90, 1e-3);

  // A world rotation set on the child is kept when read back through the parent.
  const glm::quat level = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 0, 1));
  rect->SetRotation(level);
  EXPECT_NEAR(glm::degrees(glm::roll(rect->Rotation())), 10, 1e-3);
  EXPECT_NEAR(glm::degrees(glm::roll(rect->localRotation)), -80, 1e-3);
}

struct LayoutScene {
  RectTransform* group_rect;
  RectTransform* children[3];
  RectTransform* hidden;
  RectTransform* ignored;
};

LayoutScene BuildRow(Engine& engine) {
  LayoutScene s{};
  s.group_rect = AddRect(engine, "Row", nullptr, {500, 200});
  GameObject* row = s.group_rect->GetGameObject();
  const float widths[3] = {100, 80, 60};
  for (int i = 0; i < 3; ++i) s.children[i] = AddRect(engine, "Tile", row, {widths[i], 50});
  // Neither the inactive child nor the one that ignores layout takes a place.
  s.hidden = AddRect(engine, "Hidden", row, {500, 50});
  s.hidden->GetGameObject()->SetActive(false);
  s.ignored = AddRect(engine, "Ignored", row, {500, 50});
  s.ignored->GetGameObject()->AddComponent<ui::LayoutElement>()->ignoreLayout = true;
  // A preferred width counts only when the group controls the width.
  s.children[1]->GetGameObject()->AddComponent<ui::LayoutElement>()->preferredWidth = 300;
  engine.CreateObject("NotARect", row);
  return s;
}

TEST(LayoutGroupTest, RowPlacesActiveChildrenWithSpacingPaddingAndAlignment) {
  using ui::TextAnchor;
  struct Case {
    TextAnchor alignment;
    float x[3];  // centres in the row's space
    float y;
  } cases[] = {
      {TextAnchor::kUpperLeft, {-180, -80, 0}, 70},
      {TextAnchor::kMiddleCenter, {-85, 15, 95}, 5},
      {TextAnchor::kLowerRight, {10, 110, 190}, -60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    testing::TestEngine test_engine;
    Engine& engine = *test_engine;
    LayoutScene s = BuildRow(engine);
    auto* group = s.group_rect->GetGameObject()->AddComponent<ui::HorizontalLayoutGroup>();
    group->spacing = 10;
    group->padding = {20, 30, 5, 15};
    group->childAlignment = c.alignment;
    group->ForceRebuild();
    for (int i = 0; i < 3; ++i) {
      ExpectNear(s.children[i]->Position(), {c.x[i], c.y, 0});
      EXPECT_EQ(s.children[i]->rect().height, 50);
    }
    EXPECT_EQ(s.children[1]->rect().width, 80);
    ExpectNear(s.hidden->Position(), {0, 0, 0});
    ExpectNear(s.ignored->Position(), {0, 0, 0});
  }
}

TEST(LayoutGroupTest, ColumnControlsSizesAndFollowsChangesAfterTheFrame) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  LayoutScene s = BuildRow(engine);  // widths 100, 80 (prefers 300), 60
  auto* column = s.group_rect->GetGameObject()->AddComponent<ui::VerticalLayoutGroup>();
  column->spacing = 5;
  column->padding = {10, 0, 10, 0};
  column->childControlWidth = true;
  column->ForceRebuild();
  // Top edges at 100 - 10, 90 - 55, 35 - 55; left edges at -250 + 10.
  ExpectNear(s.children[0]->Position(), {-190, 65, 0});
  ExpectNear(s.children[1]->Position(), {-90, 10, 0});
  ExpectNear(s.children[2]->Position(), {-210, -45, 0});
  EXPECT_EQ(s.children[1]->rect().width, 300);
  EXPECT_EQ(s.children[0]->rect().width, 100);

  // The first child goes: the others move up by the end of the next frame.
  s.children[0]->GetGameObject()->SetActive(false);
  engine.RunFrames(1);
  ExpectNear(s.children[1]->Position(), {-90, 65, 0});
}

// The row keeps what it found among its children between changes: every kind of change
// still reaches the next layout.
TEST(LayoutGroupTest, RowFollowsEveryChangeToItsChildren) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  LayoutScene s = BuildRow(engine);  // widths 100, 80 (prefers 300), 60
  auto* row = s.group_rect->GetGameObject()->AddComponent<ui::HorizontalLayoutGroup>();
  row->childControlWidth = true;
  GameObject* row_object = s.group_rect->GetGameObject();
  auto left_edges = [&](std::vector<RectTransform*> rects) {
    row->ForceRebuild();
    std::vector<float> edges;
    for (RectTransform* r : rects) edges.push_back(r->Position().x - r->rect().width / 2);
    return edges;
  };
  using Edges = std::vector<float>;
  EXPECT_EQ(left_edges({s.children[0], s.children[1], s.children[2]}), (Edges{-250, -150, 150}));

  RectTransform* extra = AddRect(engine, "Extra", row_object, {40, 50});
  EXPECT_EQ(left_edges({s.children[2], extra}), (Edges{150, 210}));
  s.children[2]->GetGameObject()->SetAsFirstSibling();
  EXPECT_EQ(left_edges({s.children[2], s.children[0]}), (Edges{-250, -190}));
  s.ignored->GetGameObject()->GetComponent<ui::LayoutElement>()->ignoreLayout = false;
  EXPECT_EQ(left_edges({s.ignored, extra}), (Edges{210, 710}));
  s.children[1]->GetGameObject()->GetComponent<ui::LayoutElement>()->preferredWidth = 200;
  EXPECT_EQ(left_edges({s.children[1], s.ignored}), (Edges{-90, 110}));
  s.hidden->GetGameObject()->SetActive(true);
  extra->GetGameObject()->AddComponent<ui::LayoutElement>()->ignoreLayout = true;
  EXPECT_EQ(left_edges({s.hidden, s.ignored}), (Edges{110, 610}));
  engine.Destroy(s.children[2]->GetGameObject());  // leaves the row before it is gone
  EXPECT_EQ(left_edges({s.children[0]}), (Edges{-250}));
}

TEST(ScrollRectTest, NormalizedPositionMovesTheContentAcrossTheViewport) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  RectTransform* view = AddRect(engine, "Viewport", nullptr, {400, 100});
  RectTransform* content = AddRect(engine, "Content", view->GetGameObject(), {1000, 100});
  content->anchorMin = content->anchorMax = {0, 0.5f};
  content->pivot = {0, 0.5f};
  auto* scroll = view->GetGameObject()->AddComponent<ui::ScrollRect>();
  scroll->content = content;

  EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 0);
  struct Case {
    float normalized;
    float anchored_x;
  } cases[] = {{1, -600}, {0.5f, -300}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalized);
    scroll->SetNormalizedPosition({c.normalized, 0.7f});
    EXPECT_NEAR(content->anchoredPosition.x, c.anchored_x, 1e-3);
    EXPECT_EQ(content->anchoredPosition.y, 0);  // no taller than the view: stays
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), c.normalized, 1e-5);
    EXPECT_EQ(scroll->VerticalNormalizedPosition(), 0);
  }
}

TEST(CameraTest, ProjectsPointsToScreenPixelsAndBack) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  GameObject* eye = engine.CreateObject("Main Camera");
  auto* camera = eye->AddComponent<Camera>();
  GetTransform(*eye).SetPosition({0, 0, -10});
  const float half_height = 10 * std::tan(glm::radians(30.0f));
  const float half_width = half_height * 16 / 9;
  struct Case {
    glm::vec3 world;
    glm::vec3 screen;
  } cases[] = {
      {{0, 0, 0}, {960, 540, 10}},
      {{half_width, half_height, 0}, {1920, 1080, 10}},
      {{-half_width / 2, 0, 10}, {960 - 960.0f / 4, 540, 20}},  // twice as far: half as wide
  };
  for (const Case& c : cases) {
    ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, 1e-2f);
    ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world, 1e-3f);
  }

  // Orthographic: no shrinking with distance.
  camera->orthographic = true;
  ExpectNear(camera->WorldToScreenPoint({5.0f * 16 / 9, -5, 50}), {1920, 0, 60}, 1e-2f);

  // Turned to look along +x, on a smaller screen.
  camera->orthographic = false;
  GetTransform(*eye).SetPosition({0, 0, 0});
  GetTransform(*eye).localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  ui::Canvas::SetScreenSize(1280, 720);
  ExpectNear(camera->WorldToScreenPoint({10, 0, 0}), {640, 360, 10}, 1e-2f);
  ui::Canvas::SetScreenSize(1920, 1080);
}

TEST(CameraTest, MainIsTheFirstEnabledCameraTaggedMain) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  EXPECT_EQ(Camera::Main(engine), nullptr);
  engine.CreateObject("Untagged")->AddComponent<Camera>();
  auto* disabled = engine.CreateObject("Disabled")->AddComponent<Camera>();
  disabled->taggedMain = true;
  disabled->SetEnabled(false);
  GameObject* off = engine.CreateObject("Inactive");
  off->AddComponent<Camera>()->taggedMain = true;
  off->SetActive(false);
  EXPECT_EQ(Camera::Main(engine), nullptr);
  auto* main = engine.CreateObject("Main")->AddComponent<Camera>();
  main->taggedMain = true;
  EXPECT_EQ(Camera::Main(engine), main);
  // An earlier camera that becomes eligible wins again; one being destroyed is gone at once.
  disabled->SetEnabled(true);
  EXPECT_EQ(Camera::Main(engine), disabled);
  engine.Destroy(disabled->GetGameObject());
  EXPECT_EQ(Camera::Main(engine), main);
  engine.Step();
  EXPECT_EQ(Camera::Main(engine), main);
}

}  // namespace
}  // namespace engine
