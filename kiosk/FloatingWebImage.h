// The operator's floating advertisement: a picture that drifts in a slow loop around its place
// and tilts gently, inside its canvas, once the picture has arrived.
//
//   // scene builder, inside a CreationBatch so the fields are set before creation
//   engine::GameObject* advert = engine.CreateObject("FloatingAd", canvas_object);
//   advert->AddComponent<engine::ui::Image>();
//   advert->AddComponent<engine::RectTransform>()->sizeDelta = {320, 180};
//   auto* floating = advert->AddComponent<kiosk::FloatingWebImage>();
//   floating->horizontalRange = 40;               // the six numbers are optional settings
//
// On its first frame it fetches "ad/ad" + business id + ".jpg" from the content host over plain
// HTTP through the picture cache; when both attempts fail the object destroys itself. The
// object needs an Image and a RectTransform of its own and a Canvas on it or above it.
//
// Lifetime and threading: a scene component, main thread only. The fetch is a routine of this
// component: destroying it aborts the request and no callback reaches it after.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace engine {
struct Sprite;
namespace ui {
class Canvas;
class Image;
}  // namespace ui
}  // namespace engine

namespace kiosk {

class FloatingWebImage : public engine::Component {
 private:
  std::string imageUrl;

 public:
  // Shown in place of the downloaded picture when set.
  std::shared_ptr<engine::Sprite> placeholderSprite;
  float horizontalRange = 30;
  float verticalRange = 30;
  float floatSpeed = 1;      // radians per second
  float rotateSpeed = 5;     // radians per second
  float maxRotation = 3;     // degrees
  float safetyMargin = 5;

 private:
  engine::ui::Image* targetImage = nullptr;
  engine::RectTransform* rectTransform = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  glm::vec2 originalPosition{0, 0};
  glm::vec2 halfSize{0, 0};
  engine::Rect screenBounds;
  bool isFloating = false;

 public:
  // Stops the fetch and removes the advertisement.
  void CancelAndDestroy();

  const std::string& ImageUrl() const { return imageUrl; }
  bool IsFloating() const { return isFloating; }
  glm::vec2 OriginalPosition() const { return originalPosition; }
  engine::Rect ScreenBounds() const { return screenBounds; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  std::string DescribeFields() const override;

 private:
  void OnPictureArrived(std::shared_ptr<engine::Sprite> sprite);
};

}  // namespace kiosk
