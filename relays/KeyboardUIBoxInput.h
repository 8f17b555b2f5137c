// The keyboard relay of the set-top-box launcher menu: LEFT/UP select the previous entry and
// RIGHT/DOWN the next one while no tip or hint is shown; A, SPACE and ENTER confirm; every
// other key does nothing beyond the log line.
//
//   menu_object->AddComponent<kiosk::KeyboardUIBoxInput>();
//
// Lifetime and threading: as KeyboardRelay (relays/KeyboardRelay.h).
#pragma once

#include <string>

#include "relays/JoyUIBoxstickInput.h"
#include "relays/KeyboardRelay.h"

namespace kiosk {

class KeyboardUIBoxInput : public KeyboardRelay<KeyboardUIBoxInput> {
 public:
  using Target = JoyUIBoxstickInput;
  void Forward(JoyUIBoxstickInput& target, const std::string& key);
};

}  // namespace kiosk
