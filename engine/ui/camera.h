// A camera: where the world is seen from, and the mapping of world points to screen pixels.
//
//   engine::GameObject* eye = engine.CreateObject("Main Camera");
//   auto* camera = eye->AddComponent<engine::Camera>();
//   camera->taggedMain = true;
//   engine::GetTransform(*eye).SetPosition({0, 0, -10});
//   glm::vec3 pixel = camera->WorldToScreenPoint({0, 0, 0});   // (960, 540, 10) on 1920 x 1080
//   engine::Camera* main = engine::Camera::Main(engine);
//
// The camera looks along its transform's +z with +y up; screen pixels run from (0, 0) at the
// lower left to the screen size (ui::Canvas::ScreenWidth / ScreenHeight) at the upper right.
// Screen points carry the depth along the view direction in world units as z, so that
// ScreenToWorldPoint(WorldToScreenPoint(p)) gives p back. A point behind the camera has a
// negative depth and its x and y are mirrored, as the projection makes them.
//
// Lifetime and threading: a component, main thread only. The transform is read on every call.
// Every camera is listed from construction to destruction, so Main looks at the cameras alone
// instead of every component of the scene: tiles ask for it when they are shown or hidden.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/component.h"

namespace engine {

class Camera : public Component {
 public:
  float fieldOfView = 60;        // vertical, degrees
  float aspect = 0;              // width / height; <= 0: the screen's
  bool orthographic = false;
  float orthographicSize = 5;    // half the view height in world units
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool taggedMain = false;

  Camera();
  ~Camera() override;

  // The first enabled camera tagged main on an active object, in creation order, or null.
  static Camera* Main(const Engine& engine);

  float Aspect() const;
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix() const;

  glm::vec3 WorldToScreenPoint(const glm::vec3& world_point) const;
  // `screen_point.z` is the depth in front of the camera.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen_point) const;

  std::string DescribeFields() const override;
};

}  // namespace engine
