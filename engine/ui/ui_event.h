// A list of listeners called together, as the widgets' events (value changed, submit, drag).
//
//   engine::ui::Event<const std::string&> onEndEdit;
//   onEndEdit.AddListener([this](const std::string& text) { Search(text); });
//   onEndEdit.Invoke("mario");
//
// Listeners are called from a copy of the list, so a listener may add or remove listeners;
// those changes apply from the next call.
//
// Lifetime and threading: a plain member of its widget, main thread only. A listener that
// captures a component should hold a WeakRef when the widget may outlive it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

template <typename... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  void AddListener(Listener listener) {
    if (listener) listeners_.push_back(std::move(listener));
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    const std::vector<Listener> snapshot = listeners_;
    for (const auto& listener : snapshot) listener(args...);
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace engine::ui
