/*
 * Decides on the first frame from one stored int: anything but 0 goes straight to the next scene,
 * otherwise the panel appears and the click methods take over. Accepting stores the setting before
 * moving on; refusing quits and stores nothing.
 */
#include "kiosk/userXieyi.h"

#include "engine/engine.h"
#include "engine/core/game_object.h"

namespace kiosk {

void userXieyi::OnCreate() {
  RegisterMethod("OnClickGotoWelcome", [this] { OnClickGotoWelcome(); });
  RegisterMethod("OnClickExit", [this] { OnClickExit(); });
}

void userXieyi::OnFirstFrame() {
  if (GetEngine().settings().GetInt(kAcceptedKey, 0) != 0) {
    GetEngine().LoadScene(kNextScene);
    // Without this return the agreement would be shown until the scene changes.
    return;
  }
  if (myObject != nullptr) myObject->SetActive(true);
}

void userXieyi::OnClickGotoWelcome() {
  engine::Settings& settings = GetEngine().settings();
  settings.SetInt(kAcceptedKey, 1);
  settings.Save();  // accepted once means accepted for good, even if the power goes now
  GetEngine().LoadScene(kNextScene);
}

void userXieyi::OnClickExit() { GetEngine().Quit(); }

std::string userXieyi::DescribeFields() const {
  return std::string("myObject=") + (myObject != nullptr ? myObject->Name() : "null");
}

}  // namespace kiosk
