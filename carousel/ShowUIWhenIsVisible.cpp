#include "carousel/ShowUIWhenIsVisible.h"

#include <fmt/format.h>

#include "carousel/RendererExtensions.h"
#include "engine/ui/camera.h"
#include "engine/engine.h"
#include "engine/core/game_object.h"

namespace kiosk {

void ShowUIWhenIsVisible::UpdateNow() { UpdateNow(engine::Camera::Main(GetEngine())); }

bool ShowUIWhenIsVisible::UpdateNow(const engine::Camera* camera) {
  const bool visible = RendererExtensions::IsVisibleFrom(rectTransform, camera);
  if (content != nullptr) content->SetActive(visible);
  return visible;
}

std::string ShowUIWhenIsVisible::DescribeFields() const {
  return fmt::format("content={}", content != nullptr ? content->Name() : "none");
}

}  // namespace kiosk
