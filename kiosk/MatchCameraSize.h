// Scales a world-space rectangle so that it keeps the same share of the camera's view whatever
// its distance from the camera; recomputed only when the camera moves, turns or zooms.
//
//   auto* fit = panel->AddComponent<kiosk::MatchCameraSize>();   // panel has a RectTransform
//   fit->mainCamera = camera;                                     // or the scene's main camera
//
// Lifetime and threading: a scene component, main thread only. The camera must outlive it
// (both live in the same scene).
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace engine {
class Camera;
class RectTransform;
class Transform;
}  // namespace engine

namespace kiosk {

class MatchCameraSize : public engine::Component {
 public:
  engine::Camera* mainCamera = nullptr;
  float distanceScaleFactor = 0.1f;
  float uiScaleFactor = 0.1f;
  float widthMultiplier = 1;
  float heightMultiplier = 1;

  void UpdateScale();

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::RectTransform* rectTransform = nullptr;
  glm::vec3 previousCameraPosition{0, 0, 0};
  glm::quat previousCameraRotation{1, 0, 0, 0};
  float previousFieldOfView = 0;
  engine::Transform* cachedCameraTransform = nullptr;
  float cachedTanHalfFOV = 0;
};

}  // namespace kiosk
