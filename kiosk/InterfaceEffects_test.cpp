/*
 * Checks two visual components by running whole frames and reading the transforms they change. The
 * shake test follows its ramp up, at the limit and back down, and the camera tests compare the
 * fitted scale with the size of the view at the panel's distance. Component changes show up after
 * a frame has run, so each change is followed by RunFrames before the check.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/ui/camera.h"
#include "engine/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/transform.h"
#include "kiosk/MatchCameraSize.h"
#include "kiosk/ObjectShake.h"

namespace kiosk {
namespace {

TEST(ObjectShakeTest, RampsUpToItsLimitAndBackToRestOnTheOrigin) {
  engine::testing::TestEngine test_engine;
  engine::Engine& engine = *test_engine;
  // Fixes the step at 0.02 s, on which the frame counts below rest: 100 frames are 2 s and bring
  // the ramp to 2.0, with one step of tolerance.
  engine.SetTargetFrameRate(50);
  engine::GameObject* button = engine.CreateObject("button");
  engine::GetTransform(*button).SetLocalPosition({3, 4, 5});
  auto* shake = button->AddComponent<ObjectShake>();
  engine.RunFrames(100);
  EXPECT_NEAR(shake->Ramp(), 2.0f, 0.02f);
  engine.RunFrames(10);
  EXPECT_FLOAT_EQ(shake->Ramp(), 2.0f);  // never beyond it for more than a frame
  for (int i = 0; i < 20; ++i) {
    engine.RunFrames(1);
    // Measured from the starting position, so an offset that piled up from frame to frame would
    // soon break the 0.2 limit.
    const glm::vec3 offset = engine::GetTransform(*button).LocalPosition() - glm::vec3(3, 4, 5);
    EXPECT_LE(std::abs(offset.x), 0.2f + 1e-5f);
    EXPECT_LE(std::abs(offset.y), 0.2f + 1e-5f);
    EXPECT_LE(std::abs(offset.z), 0.2f + 1e-5f);
  }
  shake->isEnable = false;
  // Going from 2.0 down to 0 takes 100 steps of 0.02; two more cover rounding. The position must
  // then equal the origin exactly, not nearly.
  engine.RunFrames(102);
  EXPECT_EQ(engine::GetTransform(*button).LocalPosition(), glm::vec3(3, 4, 5));
  EXPECT_LE(shake->Ramp(), 0.0f);
}

class MatchCameraSizeTest : public ::testing::Test {
 protected:
  MatchCameraSizeTest() {
    engine::Engine& e = *test_engine_;
    engine::GameObject* camera_object = e.CreateObject("Main Camera");
    camera = camera_object->AddComponent<engine::Camera>();
    camera->taggedMain = true;
    camera->fieldOfView = 60;
    camera->aspect = 16.0f / 9.0f;
    engine::GameObject* panel_object = e.CreateObject("panel");
    panel = panel_object->AddComponent<engine::RectTransform>();
    panel->SetPosition({0, 0, 10});
    fit = panel_object->AddComponent<MatchCameraSize>();
    // Lets the component make its first fit, so the tests start from a scale that is already set.
    e.RunFrames(1);
  }
  engine::testing::TestEngine test_engine_;
  engine::Camera* camera = nullptr;
  engine::RectTransform* panel = nullptr;
  MatchCameraSize* fit = nullptr;
};

TEST_F(MatchCameraSizeTest, KeepsTheShareOfTheViewAtTenUnits) {
  // At 10 units and 60 degrees the view is 2 * 10 * tan(30°) = 11.547 high and, at 16:9, 20.528
  // wide. The expected scales are a hundredth of these.
  EXPECT_NEAR(panel->localScale.x, 0.20528f, 1e-4f);
  EXPECT_NEAR(panel->localScale.y, 0.11547f, 1e-4f);
  EXPECT_FLOAT_EQ(panel->localScale.z, 1.0f);
}

TEST_F(MatchCameraSizeTest, RecomputesOnlyWhenTheCameraChanges) {
  engine::Transform& camera_transform = engine::GetTransform(*camera->GetGameObject());
  panel->SetPosition({0, 0, 20});  // the rectangle moving alone does not count
  test_engine_->RunFrames(1);
  EXPECT_NEAR(panel->localScale.y, 0.11547f, 1e-4f);
  // The panel is already 20 units away, so a recomputation here would double the scale. That it
  // stays shows that a turn of 0.0005 radians is below what counts as a change.
  camera_transform.SetRotation(glm::angleAxis(0.0005f, glm::vec3(0, 1, 0)));  // a tiny turn
  test_engine_->RunFrames(1);
  EXPECT_NEAR(panel->localScale.y, 0.11547f, 1e-4f);
  camera_transform.SetPosition({0, 0, 10});  // now 10 units away again, the camera moved
  panel->SetPosition({0, 0, 30});
  test_engine_->RunFrames(1);
  // The camera is at 10 and the panel at 30 when the frame runs, so the distance is 20 and the
  // height 2 * 20 * tan(30°) = 23.094. At 90 degrees it becomes 2 * 20 * tan(45°) = 40, hence 0.4
  // below.
  EXPECT_NEAR(panel->localScale.y, 0.23094f, 1e-4f);
  camera->fieldOfView = 90;
  test_engine_->RunFrames(1);
  EXPECT_NEAR(panel->localScale.y, 0.4f, 1e-4f);
}

}  // namespace
}  // namespace kiosk
