// Mouse and touch input from the window, delivered to the widget under the pointer.
//
//   engine::screen::PointerRouter pointer(scene_renderer);
//   pointer.HandleEvent(sdl_event);                        // from the window's event loop
//   pointer.Press({120, 40}, engine::ui::PointerButton::kLeft);   // or by hand (tests)
//   pointer.Release({120, 40}, engine::ui::PointerButton::kLeft); // a click on what is there
//
// Hits are tested against what the renderer drew last, from the top down. Each event goes to
// the nearest object, from the one hit up through its parents, with a handler for it:
//   - a press and a release over the same click handler, with no drag between, is a click;
//   - a press that moves kDragThreshold pixels or more starts a drag on the nearest drag
//     handler of the pressed object; moves are drags, the release ends it (and clicks nothing);
//   - a wheel step scrolls the nearest scroll handler under the pointer.
// A press outside a focused input field ends its editing. A click on a dropdown opens its list
// of options (drawn by the renderer); while it is open, the next click picks the option under
// it (SetValue) or, anywhere else, just closes the list. Positions handed to the widgets are
// screen pixels (Canvas::ScreenWidth x ScreenHeight, (0, 0) at the lower left); positions given
// here are target pixels (the renderer's logical size, y down), as SDL reports them once the
// renderer has a logical size.
//
// Lifetime and threading: main thread only; the renderer must outlive the router. Objects are
// held by weak handle between events, so one destroyed mid-drag simply misses the rest.
#pragma once

#include <SDL.h>

#include <glm/glm.hpp>
#include <optional>

#include "engine/core/handle.h"
#include "engine/ui/ui_pointer.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace engine::screen {

class SceneRenderer;

class PointerRouter {
 public:
  static constexpr float kDragThreshold = 10.0f;

  explicit PointerRouter(SceneRenderer& scenes) : scenes_(scenes) {}

  void Press(const glm::vec2& at, ui::PointerButton button);
  void Move(const glm::vec2& at);
  void Release(const glm::vec2& at, ui::PointerButton button);
  void Wheel(const glm::vec2& at, const glm::vec2& steps);

  // Mouse buttons, motion, wheel and touches; returns whether the event was one of those.
  bool HandleEvent(const SDL_Event& event);

  bool Dragging() const { return dragging_; }

 private:
  ui::PointerEventData EventAt(const glm::vec2& at, ui::PointerButton button) const;
  glm::vec2 ToScreen(const glm::vec2& at) const;

  SceneRenderer& scenes_;
  bool list_press_ = false;  // the press went to an open dropdown list
  int list_row_ = -1;
  bool pressed_ = false;
  bool dragging_ = false;
  ui::PointerButton button_ = ui::PointerButton::kLeft;
  glm::vec2 press_at_{0, 0};
  glm::vec2 last_at_{0, 0};
  WeakRef<GameObject> pressed_object_;
  WeakRef<GameObject> drag_object_;
  glm::vec2 pointer_{0, 0};
};

}  // namespace engine::screen
