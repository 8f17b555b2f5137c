/*
 * Maps a released key to calls on the scene's JoystickInput: arrows become moves, and B, X and Y
 * become button releases.
 */
#include "relays/KeyboardInput.h"

namespace kiosk {

// Esc makes two calls: ButtonUp("B") here, then RunIskeyboard("ESC", true) from Forward.
void KeyboardInput::BeforeRelease(const std::string& key) {
  if (key != "ESC") return;
  if (JoystickInput* relay = GetEngine().FindComponent<JoystickInput>()) relay->ButtonUp("B");
}

void KeyboardInput::Forward(JoystickInput& target, const std::string& key) {
  if (key == "LEFT") {
    target.OnClickLp();
  } else if (key == "RIGHT") {
    target.OnClickRp();
  } else if (key == "UP") {
    target.OnClickUp();
  } else if (key == "DOWN") {
    target.OnClickDp();
  } else if (key == "B" || key == "X" || key == "Y") {
    target.ButtonUp(key);
  } else {
    target.RunIskeyboard(key, true);
  }
}

}  // namespace kiosk
