// The launcher menu of set-top boxes, as far as its keyboard relay drives it: the four
// navigation steps, the confirm and the tip test.
//
//   menu_object->AddComponent<kiosk::JoyUIBoxstickInput>();
//
// Lifetime and threading: as GamepadRelay (relays/GamepadRelay.h).
#pragma once

#include <string>

#include "relays/GamepadRelay.h"

namespace kiosk {

class JoyUIBoxstickInput : public GamepadRelay<JoyUIBoxstickInput> {
 public:
  void ButtonUp(const std::string& name);
  void OnClickUp();
  void OnClickDp();
  void OnClickLp();
  void OnClickRp();
  void OnClickOpenApp();
  // True while the first-run tip or a launch hint is shown.
  bool GetIstips() const;
};

}  // namespace kiosk
