#include "relays/JoystickInput.h"

#include <exception>
#include <string>

#include "engine/media/audio.h"
#include "engine/core/engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ShowUserInfo.h"

namespace kiosk {

void JoystickInput::OnClickUp() {
  try {
    const std::string& scene = GetEngine().ActiveSceneName();
    if (scene != "Game" && scene != "browse") return;
    ShowUserInfo* panel = GetEngine().FindComponent<ShowUserInfo>();
    if (GameNetwork::isDoules > 0) {
      --GameNetwork::isDoules;
    } else if (panel != nullptr) {
      GameNetwork::isDoules = static_cast<int>(panel->btnGameAll.size()) - 1;
    } else {
      return;  // the wrap-around needs the menu's length
    }
    initList(panel);
  } catch (const std::exception&) {
    // A step that fails part-way keeps what it did; input handling goes on.
  }
}

void JoystickInput::initList(ShowUserInfo* panel) {
  if (audioClipSelect != nullptr && audioSource != nullptr) audioSource->PlayOneShot(audioClipSelect);
  if (panel == nullptr) return;
  panel->initLeftMenu();
  RestartStrip();
}

void JoystickInput::RestartStrip() {
  // The strip of game tiles is rebuilt for the new category here once the scene has a
  // carousel; until then there is nothing to rebuild or select.
}

}  // namespace kiosk
