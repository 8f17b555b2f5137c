// The keyboard relay of the carousel scenes: it sits with JoystickInput on the object
// "InputHandler" and hands key releases to it. LEFT/RIGHT move to the previous/next tile,
// UP/DOWN step the category ("browse" and "Game"), B, X and Y are released as the gamepad's
// buttons, Esc as B; every other key or mouse button only applies the first-login rule. No key
// clicks a tile and no key changes the volume.
//
//   auto* keys = input_object->AddComponent<kiosk::KeyboardInput>();
//
// Lifetime and threading: as KeyboardRelay (relays/KeyboardRelay.h).
#pragma once

#include <string>

#include "relays/JoystickInput.h"
#include "relays/KeyboardRelay.h"

namespace kiosk {

class KeyboardInput : public KeyboardRelay<KeyboardInput> {
 public:
  using Target = JoystickInput;
  void BeforeRelease(const std::string& key);
  void Forward(JoystickInput& target, const std::string& key);
};

}  // namespace kiosk
