// The keyboard relay of the user-agreement screen: the release of any key or mouse button
// accepts the agreement through JoyUIXieYoBoxstickInput; moving the pointer and scrolling do
// not.
//
//   agreement_panel->AddComponent<kiosk::KeyboardUIXieYiBoxInput>();
//
// Lifetime and threading: as KeyboardRelay (relays/KeyboardRelay.h).
#pragma once

#include <string>

#include "relays/JoyUIXieYoBoxstickInput.h"
#include "relays/KeyboardRelay.h"

namespace kiosk {

class KeyboardUIXieYiBoxInput : public KeyboardRelay<KeyboardUIXieYiBoxInput> {
 public:
  using Target = JoyUIXieYoBoxstickInput;
  void Forward(JoyUIXieYoBoxstickInput& target, const std::string& /*key*/) {
    target.OnClickOpenApp();
  }
};

}  // namespace kiosk
