// The input mode switch of the carousel scenes: on the object "InputHandler" either the
// keyboard relay (KeyboardInput) or the gamepad relay (JoystickInput) is enabled, and the mode
// is kept in the setting "Input" ("Keyboard", the default, or "Joystick").
//
//   engine.CreateObject("InputMode")->AddComponent<kiosk::ChangeMode>();  // applies the setting
//   kiosk::ChangeMode::switchTo("Joystick");                               // e.g. a mode button
//
// A stored value other than the two words logs an error and leaves both relays as the scene
// made them. Without "InputHandler" and both relays on it nothing changes and nothing is
// stored. In keyboard mode the disabled gamepad relay is still driven by the keyboard relay.
//
// Lifetime and threading: a scene component, main thread only; switchTo acts on the engine of
// this process.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace kiosk {

class ChangeMode : public engine::Component {
 public:
  static constexpr const char* kSettingKey = "Input";

  static void switchTo(const std::string& mode);
  void OnFirstFrame() override;
};

}  // namespace kiosk
