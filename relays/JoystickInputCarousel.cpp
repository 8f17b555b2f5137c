// The steps of JoystickInput that act on the carousel strip.
#include "relays/JoystickInput.h"

#include "carousel/MyCustomElementUI.h"
#include "carousel/ShowUIWhenIsVisible.h"
#include "carousel/Vantrelle_Scroll.h"
#include "engine/engine.h"
#include "engine/media/audio.h"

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
  Vantrelle_Scroll& strip = *vantrelle_Scroll;
  const int id = strip.selectedElementID;
  if (id < 0 || id >= static_cast<int>(strip.buttons.size()) || strip.buttons[id] == nullptr) {
    return;  // nothing (valid) selected
  }
  auto* tile = strip.buttons[id]->GetComponent<MyCustomElementUI>();
  // A selection the search has hidden is not the player's to launch.
  if (tile == nullptr || !strip.buttons[id]->ActiveSelf()) return;
  if (audioClipStart != nullptr && audioSource != nullptr) audioSource->PlayOneShot(audioClipStart);
  tile->SelectThis_Click();
}

void JoystickInput::showBtn() {
  Vantrelle_Scroll* strip = Vantrelle_Scroll::instance.Get();
  if (strip != nullptr) {
    size_t filled = 0;
    for (engine::GameObject* button : strip->activeButtons) {
      if (filled == myCustomElementUI.size()) break;
      if (button == nullptr) continue;
      auto* visibility = button->GetComponent<ShowUIWhenIsVisible>();
      auto* tile = button->GetComponent<MyCustomElementUI>();
      if (visibility == nullptr || tile == nullptr || visibility->content == nullptr ||
          !visibility->content->ActiveSelf()) {
        continue;
      }
      myCustomElementUI[filled++] = tile;
    }
    if (filled > 0) {
      const int pick = GetEngine().random().Range(0, static_cast<int>(filled));
      if (MyCustomElementUI* chosen = myCustomElementUI[pick]) chosen->SelectThisImageOnly_Click();
    }
  }
  myCustomElementUI.fill(nullptr);
}

}  // namespace kiosk
