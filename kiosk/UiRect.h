// The little UI geometry the floating advertisement needs: a rectangle transform (anchored
// position, size, pivot, scale, rotation) and the canvas it is drawn on.
//
//   auto* canvas_object = engine.CreateObject("Canvas");
//   auto* canvas = canvas_object->AddComponent<kiosk::Canvas>();
//   canvas->renderMode = kiosk::Canvas::RenderMode::kScreenSpaceCamera;
//   canvas_object->AddComponent<kiosk::RectTransform>()->size = {1920, 1080};
//   auto* advert = engine.CreateObject("Advert", canvas_object)->AddComponent<kiosk::RectTransform>();
//   advert->anchoredPosition = {100, 50};
//   kiosk::Vector2 world = advert->LossyScale();
//
// The engine's objects carry no transform yet; these components hold what the advert reads and
// writes so that it can be placed and tested, and go once the engine has its rectangle
// hierarchy. Nothing is drawn.
//
// Lifetime and threading: plain components, main thread only.
#pragma once

#include <cmath>

#include "engine/component.h"
#include "engine/game_object.h"

namespace kiosk {

struct Vector2 {
  float x = 0;
  float y = 0;
};

// (x, y) is the lower-left corner.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct Quaternion {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;

  static constexpr float kDeg2Rad = 0.017453292f;
  // A rotation about the z axis by `degrees`.
  static Quaternion AboutZ(float degrees) {
    const float half = degrees * kDeg2Rad * 0.5f;
    return Quaternion{0, 0, std::sin(half), std::cos(half)};
  }
  // The angle about z in degrees, in (-180, 180].
  float ZDegrees() const { return 2.0f * std::atan2(z, w) / kDeg2Rad; }
};

class RectTransform : public engine::Component {
 public:
  Vector2 anchoredPosition;
  Vector2 size;                // the rectangle's width and height
  Vector2 pivot{0.5f, 0.5f};
  Vector2 localScale{1, 1};
  Quaternion rotation;

  // The rectangle in its own units around the pivot.
  Rect LocalRect() const {
    return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  }
  // The scale in the world: this scale times that of every rectangle above.
  Vector2 LossyScale() const {
    Vector2 scale = localScale;
    for (engine::GameObject* up = GetGameObject()->parent(); up != nullptr; up = up->parent()) {
      if (const auto* rect = up->GetComponent<RectTransform>()) {
        scale.x *= rect->localScale.x;
        scale.y *= rect->localScale.y;
      }
    }
    return scale;
  }
};

class Canvas : public engine::Component {
 public:
  enum class RenderMode { kScreenSpaceOverlay, kScreenSpaceCamera, kWorldSpace };

  // The screen in pixels, for overlay canvases.
  static inline int screenWidth = 1920;
  static inline int screenHeight = 1080;

  RenderMode renderMode = RenderMode::kScreenSpaceOverlay;

  // The nearest canvas on `object` or above it, or null.
  static Canvas* InParents(const engine::GameObject* object) {
    for (; object != nullptr; object = object->parent()) {
      if (auto* canvas = object->GetComponent<Canvas>()) return canvas;
    }
    return nullptr;
  }
};

}  // namespace kiosk
