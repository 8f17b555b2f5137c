#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {

// The share of the free space that goes before the block: 0, 0.5 or 1, counted from the left
// for x and from the top for y.
float AlignmentShare(TextAnchor anchor, int axis) {
  // Relies on TextAnchor listing its values row by row, three to a row. kMiddleRight is 5: 5 % 3 =
  // 2 gives 1 for x, and 5 / 3 = 1 gives 0.5 for y.
  const int index = static_cast<int>(anchor);
  const int step = axis == 0 ? index % 3 : index / 3;
  return static_cast<float>(step) * 0.5f;
}

}  // namespace

const std::vector<HorizontalOrVerticalLayoutGroup::Participant>&
HorizontalOrVerticalLayoutGroup::Participants() {
  const GameObject& group = *GetGameObject();
  if (participants_known_ && participants_version_ == group.ChildrenVersion()) return participants_;
  participants_.clear();
  for (const auto& child : group.Children()) {
    if (!child->ActiveSelf() || child->IsDestroyPending()) continue;
    auto* rect = FindRectTransform(*child);
    if (rect == nullptr) continue;
    participants_.push_back({rect, child->GetComponent<LayoutElement>()});
  }
  participants_version_ = group.ChildrenVersion();
  participants_known_ = true;
  return participants_;
}

void HorizontalOrVerticalLayoutGroup::SetLayoutHorizontal() { LayoutAxis(0); }
void HorizontalOrVerticalLayoutGroup::SetLayoutVertical() { LayoutAxis(1); }

void HorizontalOrVerticalLayoutGroup::LayoutAxis(int axis) {
  const auto* own = FindRectTransform(*GetGameObject());
  if (own == nullptr) return;
  const Rect bounds = own->rect();
  const float extent = axis == 0 ? bounds.width : bounds.height;
  const float pad_start = axis == 0 ? padding.left : padding.top;
  const float pad_end = axis == 0 ? padding.right : padding.bottom;
  const float inner = extent - pad_start - pad_end;
  const bool controls = axis == 0 ? childControlWidth : childControlHeight;
  const bool along = (axis == 1) == vertical_;
  const float share = AlignmentShare(childAlignment, axis);

  std::vector<Participant>& children = laid_out_;
  children.clear();
  for (const Participant& p : Participants()) {
    // A disabled layout element counts as none; an enabled one may take its child out.
    const LayoutElement* element = p.element != nullptr && p.element->Enabled() ? p.element : nullptr;
    if (element != nullptr && element->ignoreLayout) continue;
    children.push_back({p.rect, element});
  }
  // Sizes first, with the anchors pinned to the group's upper-left corner on this axis.
  std::vector<float>& sizes = sizes_;
  sizes.clear();
  const float parent_extent = axis == 0 ? bounds.width : bounds.height;
  for (const Participant& c : children) {
    // The child's size in this group's rectangle (RectTransform::Size without the walk up).
    float size = parent_extent * (c.rect->anchorMax[axis] - c.rect->anchorMin[axis]) + c.rect->sizeDelta[axis];
    if (controls && c.element != nullptr) {
      const float preferred = axis == 0 ? c.element->preferredWidth : c.element->preferredHeight;
      if (preferred >= 0) size = preferred;
    }
    c.rect->anchorMin[axis] = c.rect->anchorMax[axis] = axis == 0 ? 0.0f : 1.0f;
    c.rect->sizeDelta[axis] = size;
    sizes.push_back(size);
  }

  float position = pad_start;
  if (along && !children.empty()) {
    float total = spacing * static_cast<float>(children.size() - 1);
    for (float size : sizes) total += size;
    position += (inner - total) * share;
  }
  for (size_t i = 0; i < children.size(); ++i) {
    RectTransform& rect = *children[i].rect;
    const float size = sizes[i];
    // Distance of the child's leading edge from the group's left (x) or top (y) edge.
    const float edge = along ? position : pad_start + (inner - size) * share;
    if (axis == 0) {
      rect.anchoredPosition.x = edge + rect.pivot.x * size;
    } else {
      rect.anchoredPosition.y = -edge - (1.0f - rect.pivot.y) * size;
    }
    position += size + spacing;
  }
}

std::string HorizontalOrVerticalLayoutGroup::DescribeFields() const {
  return fmt::format("spacing={:g} padding=({:g}, {:g}, {:g}, {:g})", spacing, padding.left,
                     padding.right, padding.top, padding.bottom);
}

RectTransform* ScrollRect::ViewRect() const {
  return viewport != nullptr ? viewport : FindRectTransform(*GetGameObject());
}

namespace {

// The content's bounds in the view's own space.
Rect ContentInView(const RectTransform& view, const RectTransform& content) {
  std::array<glm::vec3, 4> corners;
  content.GetWorldCorners(corners);
  // Opposite extremes let the first corner set both bounds. Taking all four corners also covers a
  // content rotated against the view.
  glm::vec2 lo(std::numeric_limits<float>::max());
  glm::vec2 hi(std::numeric_limits<float>::lowest());
  for (const glm::vec3& corner : corners) {
    const glm::vec2 p(view.InverseTransformPoint(corner));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace

glm::vec2 ScrollRect::NormalizedPosition() const {
  const RectTransform* view = ViewRect();
  if (content == nullptr || view == nullptr) return {0, 0};
  const Rect v = view->rect();
  const Rect c = ContentInView(*view, *content);
  const glm::vec2 hidden(c.width - v.width, c.height - v.height);
  // The share of the hidden length lying before the view's lower-left corner. View x 0 and width
  // 100, content x -50 and width 300: 50 / 200 = 0.25. The test for hidden > 0 also prevents
  // division by zero.
  return {hidden.x > 0 ? (v.x - c.x) / hidden.x : 0.0f, hidden.y > 0 ? (v.y - c.y) / hidden.y : 0.0f};
}

void ScrollRect::SetNormalizedPosition(const glm::vec2& position) {
  const RectTransform* view = ViewRect();
  if (content == nullptr || view == nullptr) return;
  const Rect v = view->rect();
  const Rect c = ContentInView(*view, *content);
  const glm::vec2 hidden(c.width - v.width, c.height - v.height);
  glm::vec2 shift(0, 0);
  // The inverse of NormalizedPosition: with the same numbers, position 0.5 wants the content at x
  // = -100, a shift of -50.
  if (hidden.x > 0) shift.x = (v.x - position.x * hidden.x) - c.x;
  if (hidden.y > 0) shift.y = (v.y - position.y * hidden.y) - c.y;
  // The shift is in view units, so it is added to the pivot in view space and then taken back to
  // world space.
  const glm::vec3 pivot_in_view = view->InverseTransformPoint(content->Position());
  content->SetPosition(view->TransformPoint(pivot_in_view + glm::vec3(shift, 0.0f)));
}

void ScrollRect::MoveContent(glm::vec2 delta) {
  if (content == nullptr) return;
  if (horizontal) content->anchoredPosition.x += delta.x;
  if (vertical) content->anchoredPosition.y += delta.y;
}

void ScrollRect::OnBeginDrag(const PointerEventData& data) {
  dragging_ = true;
  onBeginDrag.Invoke(data);
}

void ScrollRect::OnDrag(const PointerEventData& data) {
  if (!dragging_) return;
  MoveContent(data.delta);
  onDrag.Invoke(data);
}

void ScrollRect::OnEndDrag(const PointerEventData& data) {
  if (!dragging_) return;
  // Cleared before the listeners run, so they already see Dragging() as false.
  dragging_ = false;
  onEndDrag.Invoke(data);
}

void ScrollRect::OnScroll(const PointerEventData& data) {
  // A copy, so listeners still receive the wheel step as it was sent.
  glm::vec2 delta = data.scrollDelta;
  // A wheel on a strip that only scrolls sideways moves it sideways.
  if (horizontal && !vertical && std::abs(delta.x) < std::abs(delta.y)) delta.x = delta.y;
  MoveContent(delta * scrollSensitivity);
  onScroll.Invoke(data);
}

std::string ScrollRect::DescribeFields() const {
  const glm::vec2 p = NormalizedPosition();
  return fmt::format("horizontal={} vertical={} normalizedPosition=({:g}, {:g})",
                     horizontal ? "true" : "false", vertical ? "true" : "false", p.x, p.y);
}

}  // namespace engine::ui
