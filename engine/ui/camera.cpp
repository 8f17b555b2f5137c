#include "engine/ui/camera.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/ui/transform.h"
#include "engine/ui/ui_canvas.h"

namespace engine {
namespace {

glm::vec4 ScreenViewport() {
  return glm::vec4(0, 0, static_cast<float>(ui::Canvas::ScreenWidth()),
                   static_cast<float>(ui::Canvas::ScreenHeight()));
}

// Every live camera in construction order, which is the order components are attached in.
// Main thread only, like the handle table.
std::vector<Camera*>& AllCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

Camera::Camera() { AllCameras().push_back(this); }

Camera::~Camera() { std::erase(AllCameras(), this); }

Camera* Camera::Main(const Engine& engine) {
  // The same answer as searching the engine's components: attached, not being destroyed, on an
  // active object, enabled and tagged.
  for (Camera* camera : AllCameras()) {
    const GameObject* object = camera->GetGameObject();
    if (object == nullptr || &object->GetEngine() != &engine) continue;
    if (camera->IsDestroyPending() || !object->ActiveInHierarchy()) continue;
    if (camera->taggedMain && camera->Enabled()) return camera;
  }
  return nullptr;
}

float Camera::Aspect() const {
  if (aspect > 0) return aspect;
  const int height = ui::Canvas::ScreenHeight();
  return height > 0 ? static_cast<float>(ui::Canvas::ScreenWidth()) / static_cast<float>(height)
                    : 1.0f;
}

glm::mat4 Camera::ViewMatrix() const {
  // The camera's place without its scale: scaling a camera does not zoom it.
  const Transform* t = FindTransform(*GetGameObject());
  // Without a transform the camera counts as sitting at the world origin, looking along +z.
  if (t == nullptr) return glm::mat4(1.0f);
  // Translation times rotation places the camera in the world; the inverse brings the world to the
  // camera. An unrotated eye at z = -10 gives the world origin a view z of 10.
  const glm::mat4 eye = glm::translate(glm::mat4(1.0f), t->Position()) * glm::mat4_cast(t->Rotation());
  return glm::inverse(eye);
}

glm::mat4 Camera::ProjectionMatrix() const {
  if (orthographic) {
    const float half_width = orthographicSize * Aspect();
    return glm::orthoLH_NO(-half_width, half_width, -orthographicSize, orthographicSize,
                           nearClipPlane, farClipPlane);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), Aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world_point) const {
  const glm::mat4 view = ViewMatrix();
  glm::vec3 screen = glm::project(world_point, view, ProjectionMatrix(), ScreenViewport());
  // The projected z is a normalised depth; the view-space distance replaces it because
  // ScreenToWorldPoint scales by that distance.
  screen.z = (view * glm::vec4(world_point, 1.0f)).z;
  return screen;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen_point) const {
  // Back from pixels to the view plane at the given depth, then into the world. Inverting the
  // whole projection would lose the precision of the far plane.
  const glm::vec4 viewport = ScreenViewport();
  const glm::vec2 ndc((screen_point.x - viewport.x) / viewport.z * 2.0f - 1.0f,
                      (screen_point.y - viewport.y) / viewport.w * 2.0f - 1.0f);
  const float depth = screen_point.z;
  // A perspective view grows with depth: 60 degrees at depth 10 gives 10 * tan(30 degrees) = 5.77.
  // An orthographic view keeps its height.
  const float half_height =
      orthographic ? orthographicSize : depth * std::tan(glm::radians(fieldOfView) * 0.5f);
  const glm::vec3 in_view(ndc.x * half_height * Aspect(), ndc.y * half_height, depth);
  return glm::vec3(glm::inverse(ViewMatrix()) * glm::vec4(in_view, 1.0f));
}

std::string Camera::DescribeFields() const {
  return fmt::format("fieldOfView={:g} orthographic={} taggedMain={}", fieldOfView,
                     orthographic ? "true" : "false", taggedMain ? "true" : "false");
}

}  // namespace engine
