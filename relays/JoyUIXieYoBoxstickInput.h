// The gamepad relay of the user-agreement screen: almost every release accepts the agreement
// (setting "isuserXieyiFirst" := 1, then scene "Welcome"), as the screen's accept button does.
// D-pad directions, A, START and every stick flick accept; B, X and Y never do; Select does
// not (its release arrives as a press).
//
//   agreement_panel->AddComponent<kiosk::JoyUIXieYoBoxstickInput>();
//
// Lifetime and threading: as GamepadRelay (relays/GamepadRelay.h); nothing on its first frame
// or at its scene's end.
#pragma once

#include <string>

#include "relays/GamepadRelay.h"

namespace kiosk {

class JoyUIXieYoBoxstickInput : public GamepadRelay<JoyUIXieYoBoxstickInput> {
 public:
  void ButtonUp(const std::string& name);
  // Accepts the agreement.
  void OnClickOpenApp();
  void OnClickUp() { OnClickOpenApp(); }
  void OnClickDp() { OnClickOpenApp(); }
  void OnClickLp() { OnClickOpenApp(); }
  void OnClickRp() { OnClickOpenApp(); }
};

}  // namespace kiosk
