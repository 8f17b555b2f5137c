#include "engine/ui/rect_transform.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"

namespace engine {

RectTransform* RectTransform::ParentRect() const {
  Transform* parent = Parent();
  return parent != nullptr && parent->IsRect() ? static_cast<RectTransform*>(parent) : nullptr;
}

Rect RectTransform::ParentRectOrEmpty() const {
  const RectTransform* parent = ParentRect();
  return parent != nullptr ? parent->rect() : Rect{};
}

glm::vec2 RectTransform::AnchorPoint() const {
  const Rect parent = ParentRectOrEmpty();
  // The pivot is the blend weight per axis: anchors 0 and 1 with pivot 0.25 give 0.25 of the
  // parent's size.
  const glm::vec2 fraction = glm::mix(anchorMin, anchorMax, pivot);
  return glm::vec2(parent.x, parent.y) + glm::vec2(parent.width, parent.height) * fraction;
}

glm::vec3 RectTransform::LocalPosition() const {
  return glm::vec3(AnchorPoint() + anchoredPosition, local_position_.z);
}

void RectTransform::SetLocalPosition(const glm::vec3& position) {
  anchoredPosition = glm::vec2(position) - AnchorPoint();
  local_position_.z = position.z;
}

glm::vec2 RectTransform::Size() const {
  const Rect parent = ParentRectOrEmpty();
  // A parent 300 wide, anchors 0 to 1 and a delta of -20 give 300 * 1 - 20 = 280.
  return glm::vec2(parent.width, parent.height) * (anchorMax - anchorMin) + sizeDelta;
}

void RectTransform::SetSize(const glm::vec2& size) {
  const Rect parent = ParentRectOrEmpty();
  sizeDelta = size - glm::vec2(parent.width, parent.height) * (anchorMax - anchorMin);
}

Rect RectTransform::rect() const {
  const glm::vec2 size = Size();
  return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

void RectTransform::GetWorldCorners(std::array<glm::vec3, 4>& corners) const {
  const Rect r = rect();
  const glm::mat4 to_world = LocalToWorldMatrix();
  const glm::vec2 local[4] = {
      {r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
  for (int i = 0; i < 4; ++i) corners[i] = glm::vec3(to_world * glm::vec4(local[i], 0.0f, 1.0f));
}

RectTransform* FindRectTransform(const GameObject& object) {
  Transform* t = FindTransform(object);
  return t != nullptr && t->IsRect() ? static_cast<RectTransform*>(t) : nullptr;
}

std::string RectTransform::DescribeFields() const {
  const glm::vec2 size = Size();
  return fmt::format("anchoredPosition=({:g}, {:g}) size=({:g}, {:g}) pivot=({:g}, {:g})",
                     anchoredPosition.x, anchoredPosition.y, size.x, size.y, pivot.x, pivot.y);
}

}  // namespace engine
