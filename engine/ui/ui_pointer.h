// Pointer events: what the screen front end hands to the widget under the pointer (a click
// with its button, the steps of a drag, a wheel scroll), and the handler interfaces that
// components implement to receive them.
//
//   class RightClickSelect : public engine::Component, public engine::ui::IPointerClickHandler {
//     void OnPointerClick(const engine::ui::PointerEventData& data) override {
//       if (data.button == engine::ui::PointerButton::kRight) Select();
//     }
//   };
//   engine::ui::PointerEventData click;
//   click.button = engine::ui::PointerButton::kRight;
//   engine::ui::SendPointerClick(*tile, click);     // every handler on the tile's object
//
// The Send functions reach the handlers of an active object's enabled components, in
// component order; a primary click on a Button is its Click(). A drag is BeginDrag, any number
// of Drag, then EndDrag, all to the object where it began; a handler that is gone by then
// simply misses the rest.
//
// Lifetime and threading: plain data and interfaces, main thread only.
#pragma once

#include <glm/glm.hpp>

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::ui {

enum class PointerButton { kLeft, kRight, kMiddle };

struct PointerEventData {
  PointerButton button = PointerButton::kLeft;
  glm::vec2 position{0, 0};      // screen pixels, (0, 0) at the lower left
  glm::vec2 delta{0, 0};         // movement since the last event of this drag
  glm::vec2 scrollDelta{0, 0};   // wheel steps; +y away from the player
};

class IPointerClickHandler {
 public:
  virtual void OnPointerClick(const PointerEventData& data) = 0;

 protected:
  ~IPointerClickHandler() = default;
};

class IDragHandler {
 public:
  virtual void OnBeginDrag(const PointerEventData& data) = 0;
  virtual void OnDrag(const PointerEventData& data) = 0;
  virtual void OnEndDrag(const PointerEventData& data) = 0;

 protected:
  ~IDragHandler() = default;
};

class IScrollHandler {
 public:
  virtual void OnScroll(const PointerEventData& data) = 0;

 protected:
  ~IScrollHandler() = default;
};

// Each returns how many handlers received the event (0 for an inactive object).
int SendPointerClick(GameObject& object, const PointerEventData& data);
int SendBeginDrag(GameObject& object, const PointerEventData& data);
int SendDrag(GameObject& object, const PointerEventData& data);
int SendEndDrag(GameObject& object, const PointerEventData& data);
int SendScroll(GameObject& object, const PointerEventData& data);

}  // namespace engine::ui
