#include "relays/JoyUIXieYoBoxstickInput.h"

#include "kiosk/userXieyi.h"

namespace kiosk {

void JoyUIXieYoBoxstickInput::ButtonUp(const std::string& name) {
  if (name == "START" || name == "Up" || name == "Dp" || name == "Rp" || name == "Lp" ||
      name == "SELECT" || name == "A") {
    ClearHeldFlag(name);
    OnClickOpenApp();
  } else if (name == "LB") {
    BeginSetAudioVolume(1);
    LB = false;
  } else if (name == "RB") {
    BeginSetAudioVolume(0);
    RB = false;
  } else if (name == "B" || name == "Y" || name == "X") {
    ClearHeldFlag(name);
  }
}

void JoyUIXieYoBoxstickInput::OnClickOpenApp() {
  engine::Settings& settings = GetEngine().settings();
  settings.SetInt(userXieyi::kAcceptedKey, 1);
  settings.Save();  // accepted once means accepted for good
  GetEngine().LoadScene(userXieyi::kNextScene);
}

}  // namespace kiosk
