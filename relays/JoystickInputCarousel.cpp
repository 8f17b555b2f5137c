// The steps of JoystickInput that act on the carousel strip.
#include "relays/JoystickInput.h"

namespace kiosk {

void JoystickInput::RestartStrip() {}
void JoystickInput::StripPrevious() {}
void JoystickInput::StripNext() {}
void JoystickInput::ClickSelectedTile() {}
void JoystickInput::showBtn() {}

}  // namespace kiosk
