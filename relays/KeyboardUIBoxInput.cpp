/*
 * Turns key releases into launcher menu calls; arrows are dropped while GetIstips() holds, but
 * confirm keys skip that check so that they can close a tip.
 */
#include "relays/KeyboardUIBoxInput.h"

namespace kiosk {

void KeyboardUIBoxInput::Forward(JoyUIBoxstickInput& target, const std::string& key) {
  if (key == "LEFT" || key == "RIGHT" || key == "UP" || key == "DOWN") {
    if (target.GetIstips()) return;
    if (key == "LEFT") target.OnClickLp();
    if (key == "RIGHT") target.OnClickRp();
    if (key == "UP") target.OnClickUp();
    if (key == "DOWN") target.OnClickDp();
  } else if (key == "A" || key == "SPACE" || key == "ENTER") {
    target.OnClickOpenApp();
  }
}

}  // namespace kiosk
