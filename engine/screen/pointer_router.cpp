#include "engine/screen/pointer_router.h"

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/screen/scene_renderer.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_input_field.h"

namespace engine::screen {
namespace {

// The object itself or the nearest parent with an enabled component of kind `Handler`.
template <typename Handler>
GameObject* NearestHandler(GameObject* object) {
  for (; object != nullptr; object = object->Parent()) {
    // A hidden or dying object is passed over and the search goes on with its parent, unlike in
    // NearestDropdown, which gives up there.
    if (object->IsDestroyPending() || !object->ActiveInHierarchy()) continue;
    for (const auto& component : object->Components()) {
      if (dynamic_cast<Handler*>(component.get()) != nullptr && component->IsActiveAndEnabled() &&
          !component->IsDestroyPending()) {
        return object;
      }
    }
  }
  return nullptr;
}

// The nearest usable dropdown on the object or above it, or null.
ui::Dropdown* NearestDropdown(GameObject* object) {
  for (; object != nullptr; object = object->Parent()) {
    if (object->IsDestroyPending() || !object->ActiveInHierarchy()) return nullptr;
    if (auto* dropdown = object->GetComponent<ui::Dropdown>()) {
      if (dropdown->IsActiveAndEnabled() && !dropdown->IsDestroyPending() && dropdown->interactable) return dropdown;
      // The first dropdown met decides: a disabled one does not pass the click on to another above
      // it.
      return nullptr;
    }
  }
  return nullptr;
}

WeakRef<GameObject> RefTo(GameObject* object) {
  return object != nullptr ? object->GetWeakRef() : WeakRef<GameObject>();
}

}  // namespace

glm::vec2 PointerRouter::ToScreen(const glm::vec2& at) const {
  const glm::vec2 target = scenes_.TargetSize();
  // Without a target size there is nothing to scale by, and the division below would be by zero.
  if (target.x <= 0 || target.y <= 0) return at;
  const glm::vec2 screen(static_cast<float>(ui::Canvas::ScreenWidth()),
                         static_cast<float>(ui::Canvas::ScreenHeight()));
  // Scales and flips y: on an 800x600 target with a 1600x1200 screen, (200, 150) becomes (400,
  // 900).
  return glm::vec2(at.x * screen.x / target.x, (target.y - at.y) * screen.y / target.y);
}

ui::PointerEventData PointerRouter::EventAt(const glm::vec2& at, ui::PointerButton button) const {
  ui::PointerEventData data;
  data.button = button;
  data.position = ToScreen(at);
  return data;
}

void PointerRouter::Press(const glm::vec2& at, ui::PointerButton button) {
  pointer_ = at;
  if (pressed_) return;  // a second button while one is held is left out
  if (scenes_.OpenedDropdown() != nullptr) {
    // An open list takes the whole press: an option, or a click away that closes it.
    pressed_ = true;
    list_press_ = true;
    list_row_ = scenes_.DropdownRowAt(at);
    button_ = button;
    press_at_ = last_at_ = at;
    return;
  }
  GameObject* hit = scenes_.HitTest(at);
  // Pressing anywhere but the field being edited ends its editing, however it got the focus.
  if (ui::InputField* field = ui::InputField::Focused()) {
    if (hit == nullptr || NearestHandler<ui::IPointerClickHandler>(hit) != field->GetGameObject()) {
      field->DeactivateInputField();
    }
  }
  pressed_ = true;
  dragging_ = false;
  button_ = button;
  press_at_ = last_at_ = at;
  pressed_object_ = RefTo(hit);
  drag_object_ = {};
}

void PointerRouter::Move(const glm::vec2& at) {
  pointer_ = at;
  if (!pressed_ || list_press_) return;
  if (!dragging_) {
    // last_at_ is left alone here, so the first drag covers the whole way. Press at (100, 100),
    // move to (106, 100): nothing. Move to (112, 100): the drag begins at (100, 100) and its first
    // delta spans 12 target pixels.
    if (glm::length(at - press_at_) < kDragThreshold) return;
    // Set even when no drag handler is found, so a long move still keeps Release from clicking.
    dragging_ = true;
    GameObject* target = NearestHandler<ui::IDragHandler>(pressed_object_.Get());
    drag_object_ = RefTo(target);
    if (target != nullptr) {
      ui::PointerEventData data = EventAt(press_at_, button_);
      ui::SendBeginDrag(*target, data);
    }
  }
  // Read through the weak handle again, because the begin-drag handler may have destroyed the
  // target.
  if (GameObject* target = drag_object_.Get()) {
    ui::PointerEventData data = EventAt(at, button_);
    data.delta = data.position - ToScreen(last_at_);
    ui::SendDrag(*target, data);
  }
  last_at_ = at;
}

void PointerRouter::Release(const glm::vec2& at, ui::PointerButton button) {
  pointer_ = at;
  if (!pressed_ || button != button_) return;
  if (list_press_) {
    pressed_ = false;
    list_press_ = false;
    ui::Dropdown* dropdown = scenes_.OpenedDropdown();
    const int row = scenes_.DropdownRowAt(at);
    scenes_.CloseDropdown();
    if (dropdown != nullptr && button == ui::PointerButton::kLeft && row >= 0 && row == list_row_) {
      dropdown->SetValue(row);
    }
    return;
  }
  if (at != last_at_) Move(at);
  pressed_ = false;
  ui::PointerEventData data = EventAt(at, button);
  if (dragging_) {
    dragging_ = false;
    if (GameObject* target = drag_object_.Get()) ui::SendEndDrag(*target, data);
    drag_object_ = {};
    return;
  }
  GameObject* released_hit = scenes_.HitTest(at);
  if (ui::Dropdown* dropdown = NearestDropdown(pressed_object_.Get());
      dropdown != nullptr && button == ui::PointerButton::kLeft && dropdown == NearestDropdown(released_hit)) {
    pressed_object_ = {};
    scenes_.OpenDropdown(dropdown);
    return;
  }
  GameObject* pressed = NearestHandler<ui::IPointerClickHandler>(pressed_object_.Get());
  GameObject* released = NearestHandler<ui::IPointerClickHandler>(released_hit);
  pressed_object_ = {};
  if (pressed == nullptr || pressed != released) return;
  ui::SendPointerClick(*pressed, data);
}

void PointerRouter::Wheel(const glm::vec2& at, const glm::vec2& steps) {
  GameObject* target = NearestHandler<ui::IScrollHandler>(scenes_.HitTest(at));
  if (target == nullptr) return;
  ui::PointerEventData data = EventAt(at, ui::PointerButton::kLeft);
  data.scrollDelta = steps;
  ui::SendScroll(*target, data);
}

bool PointerRouter::HandleEvent(const SDL_Event& event) {
  auto button_of = [](Uint8 sdl_button) -> std::optional<ui::PointerButton> {
    switch (sdl_button) {
      case SDL_BUTTON_LEFT: return ui::PointerButton::kLeft;
      case SDL_BUTTON_RIGHT: return ui::PointerButton::kRight;
      case SDL_BUTTON_MIDDLE: return ui::PointerButton::kMiddle;
      default: return std::nullopt;
    }
  };
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return true;  // the touch itself comes too
      const auto button = button_of(event.button.button);
      // Other buttons do nothing, yet count as handled.
      if (!button) return true;
      const glm::vec2 at(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        Press(at, *button);
      } else {
        Release(at, *button);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
      Move(glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
      return true;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return true;
      float dx = event.wheel.preciseX;
      float dy = event.wheel.preciseY;
      // SDL marks reversed scrolling with this flag; negating restores the usual direction.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      // The position comes from the latest press, move or release, which all store pointer_ before
      // any early return.
      Wheel(pointer_, glm::vec2(dx, dy));
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touches come normalised to the window; the renderer's target spans it.
      const glm::vec2 target = scenes_.TargetSize();
      // On a 1280x720 target, a touch at (0.5, 0.25) lands on (640, 180).
      const glm::vec2 at(event.tfinger.x * target.x, event.tfinger.y * target.y);
      if (event.type == SDL_FINGERDOWN) {
        Press(at, ui::PointerButton::kLeft);
      } else if (event.type == SDL_FINGERMOTION) {
        Move(at);
      } else {
        Release(at, ui::PointerButton::kLeft);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace engine::screen
