/*
 * Projects the four world corners of a rectangle through a camera and counts those that land on
 * the screen. Both public tests are thresholds on that one count, so they cannot disagree about
 * where the edges lie.
 */
#include "carousel/RendererExtensions.h"

#include <array>
#include <glm/glm.hpp>

#include "engine/ui/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_canvas.h"

namespace kiosk {

// One corner is enough, so a tile that lies half across an edge still counts as visible.
bool RendererExtensions::IsVisibleFrom(const engine::RectTransform* rectTransform,
                                       const engine::Camera* camera) {
  return CountCornersVisibleFrom(rectTransform, camera) > 0;
}

bool RendererExtensions::IsFullyVisibleFrom(const engine::RectTransform* rectTransform,
                                            const engine::Camera* camera) {
  return CountCornersVisibleFrom(rectTransform, camera) == 4;
}

int RendererExtensions::CountCornersVisibleFrom(const engine::RectTransform* rectTransform,
                                                const engine::Camera* camera) {
  if (rectTransform == nullptr || camera == nullptr) return 0;
  // Read on every call, so a changed screen size takes effect at the next test.
  const float width = static_cast<float>(engine::ui::Canvas::ScreenWidth());
  const float height = static_cast<float>(engine::ui::Canvas::ScreenHeight());

  std::array<glm::vec3, 4> corners;
  rectTransform->GetWorldCorners(corners);
  int visible = 0;
  for (const glm::vec3& corner : corners) {
    const glm::vec3 screen = camera->WorldToScreenPoint(corner);
    // The far edges are outside: a pixel column at x == width does not exist.
    if (screen.x >= 0 && screen.x < width && screen.y >= 0 && screen.y < height) ++visible;
  }
  return visible;
}

}  // namespace kiosk
