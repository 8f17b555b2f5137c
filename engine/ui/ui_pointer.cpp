/*
 * Delivers a pointer event to the components of one object that implement the matching handler
 * interface. Each public function picks an interface and a method, and one shared template does
 * the filtering, calling and counting.
 */
#include "engine/ui/ui_pointer.h"

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine::ui {
namespace {

// Handlers are collected first: a handler may add or destroy components while it runs.
template <typename Handler, typename Call>
int Send(GameObject& object, Call call) {
  if (!object.ActiveInHierarchy() || object.IsDestroyPending()) return 0;
  std::vector<WeakRef<Component>> targets;
  for (const auto& component : object.Components()) {
    // Component and the handler interfaces are unrelated types, so only a dynamic_cast can find
    // the interface on the concrete object.
    if (dynamic_cast<Handler*>(component.get()) != nullptr) {
      targets.push_back(component->GetWeakRef());
    }
  }
  int count = 0;
  for (const auto& ref : targets) {
    Component* component = ref.Get();
    // Checked right before each call, because an earlier handler may have destroyed or disabled
    // this one. Skipped components are not counted.
    if (component == nullptr || !component->IsActiveAndEnabled() ||
        component->IsDestroyPending()) {
      continue;
    }
    call(*dynamic_cast<Handler*>(component));
    ++count;
  }
  return count;
}

}  // namespace

int SendPointerClick(GameObject& object, const PointerEventData& data) {
  return Send<IPointerClickHandler>(object, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
}
int SendBeginDrag(GameObject& object, const PointerEventData& data) {
  return Send<IDragHandler>(object, [&](IDragHandler& h) { h.OnBeginDrag(data); });
}
int SendDrag(GameObject& object, const PointerEventData& data) {
  return Send<IDragHandler>(object, [&](IDragHandler& h) { h.OnDrag(data); });
}
int SendEndDrag(GameObject& object, const PointerEventData& data) {
  return Send<IDragHandler>(object, [&](IDragHandler& h) { h.OnEndDrag(data); });
}
int SendScroll(GameObject& object, const PointerEventData& data) {
  return Send<IScrollHandler>(object, [&](IScrollHandler& h) { h.OnScroll(data); });
}

}  // namespace engine::ui
