// Layout groups: a row or a column of the active children of a rectangle, with spacing,
// padding and an alignment; a layout element lets one child leave the row or ask for a size.
//
//   auto* row = strip->AddComponent<engine::ui::HorizontalLayoutGroup>();
//   row->spacing = 100;
//   row->padding = {10, 10, 0, 0};                 // left, right, top, bottom
//   row->childAlignment = engine::ui::TextAnchor::kMiddleCenter;
//   tile->AddComponent<engine::ui::LayoutElement>()->preferredWidth = 240;
//   row->ForceRebuild();                           // or wait for the end of the frame
//
// Children are laid out in sibling order, first child at the left (rows) or the top (columns).
// A child takes part when its own active flag is set, it has a RectTransform and no enabled
// LayoutElement with `ignoreLayout`. The group pins each such child's anchors to the upper left
// of the group's rectangle and writes its anchored position; it changes a child's size only
// along the axes it controls (`childControlWidth` / `childControlHeight`), to the child's
// preferred size. The block of children is aligned inside the padded rectangle.
//
// Lifetime and threading: components, main thread only. An enabled group on an active object
// lays out again in its late-frame step every frame; ForceRebuild does it at once. The children
// that take part are looked up again only when the object's children change (ChildrenVersion),
// so a long row costs a pass of arithmetic a frame, not a search of every child's components.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/ui_event.h"
#include "engine/ui/ui_pointer.h"

namespace engine {
class RectTransform;
}  // namespace engine

namespace engine::ui {

enum class TextAnchor {
  kUpperLeft, kUpperCenter, kUpperRight,
  kMiddleLeft, kMiddleCenter, kMiddleRight,
  kLowerLeft, kLowerCenter, kLowerRight,
};

struct RectOffset {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
};

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float preferredWidth = -1;   // < 0: the child's current width
  float preferredHeight = -1;  // < 0: the child's current height
};

class HorizontalOrVerticalLayoutGroup : public Component {
 public:
  float spacing = 0;
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::kUpperLeft;
  bool childControlWidth = false;
  bool childControlHeight = false;

  // Places the children along x (sizes first when controlled), then along y.
  void SetLayoutHorizontal();
  void SetLayoutVertical();
  void ForceRebuild() {
    SetLayoutHorizontal();
    SetLayoutVertical();
  }

  void OnLateFrame() override { ForceRebuild(); }
  std::string DescribeFields() const override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  struct Participant {
    RectTransform* rect;
    const LayoutElement* element;  // may be null; its flags are read at each layout
  };

  // Lays out one axis (0: x, 1: y).
  void LayoutAxis(int axis);
  // The active children with a rectangle, found again when the children changed.
  const std::vector<Participant>& Participants();

  bool vertical_;
  std::vector<Participant> participants_;
  uint64_t participants_version_ = 0;
  bool participants_known_ = false;
  std::vector<Participant> laid_out_;  // scratch, kept to spare an allocation a frame
  std::vector<float> sizes_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// A view onto a larger content rectangle. The normalized position is (0, 0) with the content's
// lower-left corner in the viewport's lower-left corner and (1, 1) with the upper-right corners
// together; along an axis where the content is no larger than the viewport it reads 0.
//
//   auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
//   scroll->content = strip_rect;
//   scroll->viewport = viewport_rect;           // null: the scroll view's own rectangle
//   scroll->SetNormalizedPosition({0.5f, 0});
//   scroll->onEndDrag.AddListener([this](const engine::ui::PointerEventData&) { Snap(); });
//
// Pointer events: a drag moves the content's anchored position by the pointer's movement
// along the axes that may scroll (`horizontal`, `vertical`), a wheel step by
// `scrollSensitivity` units; the begin-drag, drag, end-drag and scroll events reach their
// listeners whatever the axes allow, so a carousel can take over from there.
class ScrollRect : public Component, public IDragHandler, public IScrollHandler {
 public:
  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;
  bool horizontal = true;
  bool vertical = true;
  float scrollSensitivity = 1.0f;
  Event<const PointerEventData&> onBeginDrag;
  Event<const PointerEventData&> onDrag;
  Event<const PointerEventData&> onEndDrag;
  Event<const PointerEventData&> onScroll;

  void OnBeginDrag(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  void OnEndDrag(const PointerEventData& data) override;
  void OnScroll(const PointerEventData& data) override;
  bool Dragging() const { return dragging_; }

  glm::vec2 NormalizedPosition() const;
  // Moves the content; axes that cannot scroll stay where they are.
  void SetNormalizedPosition(const glm::vec2& position);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }

  std::string DescribeFields() const override;

 private:
  RectTransform* ViewRect() const;
  // Moves the content by `delta`, keeping the axes that may not scroll.
  void MoveContent(glm::vec2 delta);

  bool dragging_ = false;
};

}  // namespace engine::ui
