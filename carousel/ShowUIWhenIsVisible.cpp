/*
 * Switches a tile's content by whether its rectangle has a corner on screen, using the main camera
 * or one passed in by a caller that refreshes many tiles.
 */
#include "carousel/ShowUIWhenIsVisible.h"

#include <fmt/format.h>

#include "carousel/RendererExtensions.h"
#include "engine/ui/camera.h"
#include "engine/engine.h"
#include "engine/core/game_object.h"

namespace kiosk {

void ShowUIWhenIsVisible::UpdateNow() { UpdateNow(engine::Camera::Main(GetEngine())); }

void ShowUIWhenIsVisible::UpdateNow(const engine::Camera* camera) {
  if (content == nullptr) return;
  // A null rectTransform also tests as not visible and hides the content.
  content->SetActive(RendererExtensions::IsVisibleFrom(rectTransform, camera));
}

std::string ShowUIWhenIsVisible::DescribeFields() const {
  return fmt::format("content={}", content != nullptr ? content->Name() : "none");
}

}  // namespace kiosk
