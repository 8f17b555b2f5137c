/*
 * Takes a snapshot of the camera's position, rotation and field of view on the first frame, then
 * compares later frames with it and rescales on a difference. Without a camera or a rectangle the
 * cached pointers stay null and the later calls return early. Changes to the multipliers, the
 * aspect ratio or the rectangle's own position are not watched, so whoever makes them must call
 * UpdateScale.
 */
#include "kiosk/MatchCameraSize.h"

#include <glm/geometric.hpp>

#include <cmath>

#include "engine/ui/camera.h"
#include "engine/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/transform.h"

namespace kiosk {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
}

void MatchCameraSize::OnFirstFrame() {
  rectTransform = GetGameObject()->GetComponent<engine::RectTransform>();
  if (mainCamera == nullptr) mainCamera = engine::Camera::Main(GetEngine());
  if (mainCamera == nullptr || rectTransform == nullptr) return;
  cachedCameraTransform = &engine::GetTransform(*mainCamera->GetGameObject());
  previousCameraPosition = cachedCameraTransform->Position();
  previousCameraRotation = cachedCameraTransform->Rotation();
  previousFieldOfView = mainCamera->fieldOfView;
  cachedTanHalfFOV = std::tan(previousFieldOfView * 0.5f * kDegreesToRadians);
  UpdateScale();
}

void MatchCameraSize::OnFrame() {
  if (cachedCameraTransform == nullptr || rectTransform == nullptr) return;
  const glm::vec3 position = cachedCameraTransform->Position();
  const glm::quat rotation = cachedCameraTransform->Rotation();
  const glm::vec3 moved = position - previousCameraPosition;
  // Limits are a move of 0.00001 units (squared here) and a turn of about 0.16 degrees, as the dot
  // product is the cosine of half the angle. The snapshot stays put below them, so slow drift adds
  // up and still triggers.
  const bool changed = glm::dot(moved, moved) >= 1e-10f ||
                       glm::dot(rotation, previousCameraRotation) <= 0.999999f ||
                       mainCamera->fieldOfView != previousFieldOfView;
  if (!changed) return;
  previousCameraPosition = position;
  previousCameraRotation = rotation;
  if (mainCamera->fieldOfView != previousFieldOfView) {
    previousFieldOfView = mainCamera->fieldOfView;
    cachedTanHalfFOV = std::tan(previousFieldOfView * 0.5f * kDegreesToRadians);
  }
  UpdateScale();
}

void MatchCameraSize::UpdateScale() {
  if (cachedCameraTransform == nullptr || rectTransform == nullptr) return;
  const float d = glm::distance(rectTransform->Position(), cachedCameraTransform->Position());
  // View height at distance d, scaled down. With d = 10, a 60 degree field and default factors, h
  // = 2 * 10 * 0.1 * 0.577 = 1.155, giving a y scale of 0.1155.
  const float h = 2 * d * distanceScaleFactor * cachedTanHalfFOV;
  rectTransform->localScale = glm::vec3(uiScaleFactor * h * mainCamera->Aspect() * widthMultiplier,
                                        uiScaleFactor * h * heightMultiplier, 1);
}

}  // namespace kiosk
