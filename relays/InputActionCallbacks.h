// The listener list of one action map of an input action set: registering a listener adds its
// operations to the started, performed and canceled events of every action of the map.
//
//   InputActionCallbacks<Gamepad::IGameplayActions> callbacks({{&move, &IGameplayActions::OnMove}, ...});
//   callbacks.Add(listener);     // none, or already registered: nothing
//   callbacks.Remove(listener);  // not registered: nothing
//   callbacks.Set(listener);     // every registered listener replaced by this one (none: by none)
//
// Lifetime and threading: owned by its action set, whose actions outlive it; a listener must
// stay alive while registered. Main thread only.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/input/input_action.h"

namespace kiosk {

template <typename Listener>
class InputActionCallbacks {
 public:
  using Operation = void (Listener::*)(const engine::input::CallbackContext&);
  struct Slot {
    engine::input::InputAction* action;
    Operation operation;
  };

  explicit InputActionCallbacks(std::vector<Slot> slots) : slots_(std::move(slots)) {}

  const std::vector<Listener*>& listeners() const { return listeners_; }

  void Add(Listener* instance) {
    if (instance == nullptr || Registered(instance)) return;
    listeners_.push_back(instance);
    std::vector<engine::input::ActionEvent::HandlerId> ids;
    ids.reserve(slots_.size() * 3);
    for (const Slot& slot : slots_) {
      auto handler = [instance, op = slot.operation](const engine::input::CallbackContext& c) {
        (instance->*op)(c);
      };
      ids.push_back(slot.action->Started().Add(handler));
      ids.push_back(slot.action->Performed().Add(handler));
      ids.push_back(slot.action->Canceled().Add(handler));
    }
    handlers_.emplace_back(instance, std::move(ids));
  }

  void Remove(Listener* instance) {
    auto it = std::find(listeners_.begin(), listeners_.end(), instance);
    if (instance == nullptr || it == listeners_.end()) return;
    listeners_.erase(it);
    Unregister(instance);
  }

  void Set(Listener* instance) {
    for (Listener* registered : listeners_) Unregister(registered);
    listeners_.clear();
    Add(instance);
  }

 private:
  bool Registered(Listener* instance) const {
    return std::find(listeners_.begin(), listeners_.end(), instance) != listeners_.end();
  }

  void Unregister(Listener* instance) {
    auto it = std::find_if(handlers_.begin(), handlers_.end(),
                           [instance](const auto& entry) { return entry.first == instance; });
    if (it == handlers_.end()) return;
    size_t i = 0;
    for (const Slot& slot : slots_) {
      slot.action->Started().Remove(it->second[i++]);
      slot.action->Performed().Remove(it->second[i++]);
      slot.action->Canceled().Remove(it->second[i++]);
    }
    handlers_.erase(it);
  }

  std::vector<Slot> slots_;
  std::vector<Listener*> listeners_;
  std::vector<std::pair<Listener*, std::vector<engine::input::ActionEvent::HandlerId>>> handlers_;
};

}  // namespace kiosk
