/*
 * Turns a left pointer click into calls to the button's listeners, provided the button is
 * clickable at that moment. Pointer clicks and scripted Click() calls pass the same gate, and a
 * blocked click returns false with no listener called.
 */
#include "engine/ui/ui_button.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas_group.h"

namespace engine::ui {

void Button::ClickEvent::AddListener(std::function<void()> listener) {
  // Calling an empty std::function throws std::bad_function_call, so an empty listener is never
  // stored.
  if (listener) listeners_.push_back(std::move(listener));
}

void Button::ClickEvent::Invoke() const {
  // A listener may change the list (or load a scene that clears it): call a snapshot.
  const std::vector<std::function<void()>> snapshot = listeners_;
  for (const auto& listener : snapshot) listener();
}

bool Button::IsClickable() const {
  if (!interactable || !IsActiveAndEnabled() || IsDestroyPending()) return false;
  const GameObject& object = *GetGameObject();
  return CanvasGroup::AllowsInteraction(object) && CanvasGroup::AllowsRaycasts(object);
}

bool Button::Click() {
  if (!IsClickable()) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerClick(const PointerEventData& data) {
  if (data.button == PointerButton::kLeft) Click();
}

Color Button::CurrentColor() const {
  // Checks less than IsClickable(): a button whose group lets raycasts through keeps the normal
  // tint although Click() refuses it.
  const bool usable = interactable && CanvasGroup::AllowsInteraction(*GetGameObject());
  return usable ? colors.normal : colors.disabled;
}

std::string Button::DescribeFields() const {
  return fmt::format("interactable={} listeners={} color={} clickable={}", interactable,
                     onClick.ListenerCount(), CurrentColor().ToString(), IsClickable());
}

}  // namespace engine::ui
