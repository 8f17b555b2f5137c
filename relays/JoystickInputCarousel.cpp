// The steps of JoystickInput that act on the carousel strip.
#include "relays/JoystickInput.h"

#include "carousel/Vantrelle_Scroll.h"

namespace kiosk {

void JoystickInput::RestartStrip() {
  Vantrelle_Scroll& strip = *vantrelle_Scroll;
  strip.selectRandomAtStart = false;
  strip.ClearButtons();
  strip.LerpToNearestButton();
  StartRoutine(strip.Restart(), "Restart");
}

void JoystickInput::StripPrevious() { vantrelle_Scroll->SelectDownOrLeftButton_Click(); }
void JoystickInput::StripNext() { vantrelle_Scroll->SelectUpOrRightButton_Click(); }

void JoystickInput::ClickSelectedTile() {
  // Filled in once the tiles have their click operations.
}

void JoystickInput::showBtn() {
  // Filled in once the tiles have their click operations.
}

}  // namespace kiosk
