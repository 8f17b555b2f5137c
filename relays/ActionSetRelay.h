// What the gamepad and keyboard relays share: each owns one input action set, made with the
// relay, whose gameplay map is on while the relay is enabled.
//
// Lifetime and threading: a component, main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace kiosk {

template <typename ActionSet>
class ActionSetRelay : public engine::Component {
 public:
  void OnEnable() override {
    if (input) input->Gameplay().Enable();
  }
  void OnDisable() override {
    if (input) input->Gameplay().Disable();
  }

  // Null when its definition was refused (logged when the relay was made).
  std::unique_ptr<ActionSet> input;

 protected:
  // Makes the action set; logs "<what>: <reason>" and returns false when that fails.
  bool MakeInput(const char* what) {
    try {
      input = std::make_unique<ActionSet>();
      return true;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string(what) + ": " + e.what());
      return false;
    }
  }
};

}  // namespace kiosk
