/*
 * Enables one of two input relays, disables the other and stores the choice. The first frame feeds
 * the stored word to the same static method that later callers use. All checks come before the
 * first change, so a refused call leaves both relays and the setting as they were.
 */
#include "relays/ChangeMode.h"

#include "engine/engine.h"
#include "engine/core/log.h"
#include "relays/JoystickInput.h"
#include "relays/KeyboardInput.h"

namespace kiosk {

void ChangeMode::OnFirstFrame() {
  switchTo(GetEngine().settings().GetString(kSettingKey, "Keyboard"));
}

void ChangeMode::switchTo(const std::string& mode) {
  if (mode != "Joystick" && mode != "Keyboard") {
    engine::Log::Error("Bad string input for \"switchTo(mode)\" method!");
    return;
  }
  engine::Engine* engine = engine::Engine::Current();
  if (engine == nullptr) return;
  engine::GameObject* handler = engine->FindObject("InputHandler");
  if (handler == nullptr) return;
  auto* keyboard = handler->GetComponent<KeyboardInput>();
  auto* gamepad = handler->GetComponent<JoystickInput>();
  if (keyboard == nullptr || gamepad == nullptr) return;
  if (mode == "Joystick") {
    keyboard->SetEnabled(false);
    gamepad->SetEnabled(true);
  } else {
    keyboard->SetEnabled(true);
    gamepad->SetEnabled(false);
  }
  // The first-frame call writes too, so an absent setting is stored as "Keyboard".
  engine->settings().SetString(kSettingKey, mode);
  engine->settings().Save();
}

}  // namespace kiosk
