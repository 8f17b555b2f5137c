// Button widget: click listeners, an interactable flag and the colours of its four states.
//
//   auto* pay = object->AddComponent<engine::ui::Button>();
//   pay->onClick.AddListener([this] { OpenPaymentPage(); });
//   pay->interactable = false;           // a tile locked for a while
//   pay->Click();                        // what a pointer click does: false, nothing called
//   pay->onClick.Invoke();               // calls the listeners whatever the state (scripts)
//   engine::ui::SendPointerClick(*object, left_click);   // the screen front end: Click()
//
// Click() is the player's click: it reaches the listeners only while the button is clickable
// (active and enabled, interactable, and no canvas group above blocks interaction or lets
// pointer hits through). onClick.Invoke() is a script calling the listeners directly.
//
// Lifetime and threading: a component, main thread only. Listeners are called from a copy of
// the list, so a listener may add or remove listeners; those changes apply from the next click.
// A listener that captures a component should hold a WeakRef when the button may outlive it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/color.h"
#include "engine/core/component.h"
#include "engine/ui/ui_pointer.h"

namespace engine::ui {

// Tints of a button's states; nothing is drawn, the current one is shown in the scene dump.
struct ColorBlock {
  Color normal = Color::White();
  Color highlighted{0.9f, 0.9f, 0.9f, 1.0f};
  Color pressed{0.7f, 0.7f, 0.7f, 1.0f};
  Color disabled{0.7f, 0.7f, 0.7f, 0.5f};
  friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

class Button : public Component, public IPointerClickHandler {
 public:
  class ClickEvent {
   public:
    void AddListener(std::function<void()> listener);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }
    // Calls every listener in the order they were added.
    void Invoke() const;

   private:
    std::vector<std::function<void()>> listeners_;
  };

  bool interactable = true;
  ColorBlock colors;
  ClickEvent onClick;

  // Returns whether the listeners were called.
  bool Click();
  bool IsClickable() const;
  // A pointer click: the primary button clicks; the others are left to other handlers.
  void OnPointerClick(const PointerEventData& data) override;
  // The disabled tint while not interactable (also through a canvas group), else the normal one.
  Color CurrentColor() const;

  std::string DescribeFields() const override;
};

}  // namespace engine::ui
