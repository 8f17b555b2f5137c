// The transform of a UI object: a rectangle placed inside its parent's rectangle by anchors,
// a pivot, an anchored position and a size delta.
//
//   auto* panel = object->AddComponent<engine::RectTransform>();   // before GetTransform
//   panel->anchorMin = {0, 0};
//   panel->anchorMax = {1, 1};            // stretch over the parent ...
//   panel->sizeDelta = {-20, -20};        // ... less 10 units on every side
//   engine::Rect r = panel->rect();        // in its own space, around the pivot
//   std::array<glm::vec3, 4> corners;
//   panel->GetWorldCorners(corners);      // lower left, upper left, upper right, lower right
//
// Anchors are fractions of the parent's rectangle; when they meet, the rectangle has the size
// `sizeDelta`, otherwise it is the anchored span grown by `sizeDelta`. `anchoredPosition` is
// the pivot's offset from the anchor point (the anchors blended by the pivot). The local x and y
// come from these fields; setting the local or world position rewrites `anchoredPosition`.
// A parent without a rectangle counts as an empty one at its origin.
//
// Lifetime and threading: a component, owned by its object; main thread only. Everything is
// computed when asked.
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <string>

#include "engine/ui/transform.h"

namespace engine {

// (x, y) is the lower-left corner.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(const glm::vec2& point) const {
    return point.x >= x && point.x < xMax() && point.y >= y && point.y < yMax();
  }
};

class RectTransform : public Transform {
 public:
  RectTransform() { is_rect_ = true; }

  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0, 0};
  glm::vec2 sizeDelta{100, 100};

  glm::vec3 LocalPosition() const override;
  void SetLocalPosition(const glm::vec3& position) override;

  // The rectangle in its own space: the pivot is at (0, 0).
  Rect rect() const;
  glm::vec2 Size() const;
  // Changes `sizeDelta` so that the rectangle gets this size with the current anchors.
  void SetSize(const glm::vec2& size);
  // The four corners in the world: lower left, upper left, upper right, lower right.
  void GetWorldCorners(std::array<glm::vec3, 4>& corners) const;

  // The rectangle transform of the parent object, or null.
  RectTransform* ParentRect() const;

  std::string DescribeFields() const override;

 private:
  // The parent's rectangle, or an empty one.
  Rect ParentRectOrEmpty() const;
  // The anchor point in the parent's space.
  glm::vec2 AnchorPoint() const;
};

// The rectangle transform of `object`, or null (none, or a plain transform).
RectTransform* FindRectTransform(const GameObject& object);

}  // namespace engine
