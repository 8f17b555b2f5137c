#include "carousel/ShowUIWhenIsVisible.h"

#include <fmt/format.h>

#include "carousel/RendererExtensions.h"
#include "engine/ui/camera.h"
#include "engine/engine.h"
#include "engine/core/game_object.h"

namespace kiosk {

void ShowUIWhenIsVisible::UpdateNow() {
  if (content == nullptr) return;
  content->SetActive(
      RendererExtensions::IsVisibleFrom(rectTransform, engine::Camera::Main(GetEngine())));
}

std::string ShowUIWhenIsVisible::DescribeFields() const {
  return fmt::format("content={}", content != nullptr ? content->name() : "none");
}

}  // namespace kiosk
