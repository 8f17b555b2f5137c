/*
 * Shows a downloaded picture and moves it along a slow curve inside its canvas. Creation looks up
 * the components, the first frame records the resting position and starts the fetch, and the
 * arrival of the picture measures it and sets isFloating. Until that flag is set the per-frame
 * code leaves the object alone; a failed fetch destroys the object instead.
 */
#include "kiosk/FloatingWebImage.h"

#include <cmath>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_image.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/PlainHttp.h"

namespace kiosk {
namespace {

// Lower limit first: when the picture is wider than its bounds the lower limit wins whenever
// the drift would cross it.
float Clamp(float value, float lo, float hi) {
  // With crossed limits such as lo 45 and hi -45, a value of 40 gives 45 and a value of 50 gives
  // -45.
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

}  // namespace

void FloatingWebImage::OnCreate() {
  targetImage = GetComponent<engine::ui::Image>();
  rectTransform = GetComponent<engine::RectTransform>();
  canvas = engine::ui::Canvas::InParents(GetGameObject());
  // The address is still empty at this point, since OnFirstFrame builds it.
  engine::Log::Info("开始加载图片" + imageUrl);
}

void FloatingWebImage::OnFirstFrame() {
  imageUrl = PlainHttpContentUrl("ad/ad" + std::to_string(GameNetwork::GetBusinessid()) + ".jpg");
  // The drift is computed from this fixed point each frame, so rounding does not build up and the
  // picture does not wander.
  originalPosition = rectTransform->anchoredPosition;
  auto arrived = [this](std::shared_ptr<engine::Sprite> sprite, const std::string&) {
    OnPictureArrived(std::move(sprite));
  };
  auto failed = [this](const std::string&) { GetEngine().Destroy(GetGameObject()); };
  StartRoutine(ImageDownloader::FastDownloadImage(imageUrl, arrived, failed), "FastDownloadImage");
}

void FloatingWebImage::OnPictureArrived(std::shared_ptr<engine::Sprite> sprite) {
  targetImage->sprite = placeholderSprite ? placeholderSprite : std::move(sprite);
  // Full opacity matters because a scene may hide the empty image with alpha 0 until now.
  targetImage->color = engine::Color{1, 1, 1, 1};
  // Measured once: a later change of size or scale does not move the limits.
  const glm::vec3 scale = rectTransform->LossyScale();
  const engine::Rect rect = rectTransform->rect();
  halfSize = glm::vec2(rect.width * scale.x * 0.5f, rect.height * scale.y * 0.5f);
  isFloating = true;
}

void FloatingWebImage::OnFrame() {
  if (!isFloating) return;

  // Re-read every frame so that a resized screen or canvas applies at once.
  using engine::ui::Canvas;
  if (canvas == nullptr || canvas->renderMode == Canvas::RenderMode::kScreenSpaceOverlay) {
    screenBounds = engine::Rect{0, 0, static_cast<float>(Canvas::ScreenWidth()),
                                static_cast<float>(Canvas::ScreenHeight())};
  } else {
    const auto* canvas_rect = canvas->GetComponent<engine::RectTransform>();
    screenBounds = canvas_rect != nullptr ? canvas_rect->rect() : engine::Rect{};
  }

  // Engine time, not time since arrival, drives the curve, so the picture jumps from its resting
  // place to wherever the curve is.
  const float t = static_cast<float>(GetEngine().Time().time);
  float x = originalPosition.x + horizontalRange * std::sin(t * floatSpeed);
  float y = originalPosition.y + verticalRange * std::cos(t * floatSpeed * 0.7f);
  // For a 1920 wide screen, half width 100 and margin 5, x stays between 105 and 1815.
  x = Clamp(x, screenBounds.x + halfSize.x + safetyMargin,
            screenBounds.x + screenBounds.width - halfSize.x - safetyMargin);
  y = Clamp(y, screenBounds.y + halfSize.y + safetyMargin,
            screenBounds.y + screenBounds.height - halfSize.y - safetyMargin);
  rectTransform->anchoredPosition = glm::vec2(x, y);
  // The factor is pi / 180: maxRotation is in degrees, angleAxis takes radians.
  const float tilt = maxRotation * std::sin(t * rotateSpeed) * 0.017453292f;
  rectTransform->SetRotation(glm::angleAxis(tilt, glm::vec3(0, 0, 1)));
}

void FloatingWebImage::CancelAndDestroy() {
  StopAllRoutines();
  GetEngine().Destroy(GetGameObject());
}

std::string FloatingWebImage::DescribeFields() const {
  return "imageUrl=" + imageUrl + " isFloating=" + (isFloating ? "true" : "false");
}

}  // namespace kiosk
