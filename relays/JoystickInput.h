// The gamepad relay of the carousel scenes ("Main", "browse", "Game"): sounds and screen
// references that the session object and the help picture use, the help flag, and the
// category step that the session panel's category buttons drive.
//
//   // scene builder, inside a CreationBatch
//   auto* relay = input_object->AddComponent<kiosk::JoystickInput>();
//   relay->audioSource = sounds;
//   relay->audioClipSelect = engine.resources().Load<engine::AudioClip>("select");
//   relay->showUserInfo = panel;
//   ...
//   relay->OnClickUp();     // previous category, menu recoloured
//
// Lifetime and threading: a scene component, main thread only. The references are set by the
// scene and point into the same scene, so they live as long as the relay. `isShowHelp` is
// class-wide and survives scene loads.
#pragma once

#include <memory>

#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
}  // namespace engine

namespace kiosk {

class ShowUserInfo;

class JoystickInput : public engine::Component {
 public:
  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> audioClipStart;
  std::shared_ptr<engine::AudioClip> audioClipclose;
  std::shared_ptr<engine::AudioClip> audioClipSelect;
  ShowUserInfo* showUserInfo = nullptr;
  engine::GameObject* helpImage = nullptr;
  engine::GameObject* appQuit = nullptr;
  static inline bool isShowHelp = false;

  // Previous game category, wrapping from the first to the last; "Game" and "browse" only.
  void OnClickUp();

 private:
  // Category refresh after a step: select sound, the panel's menu, then the strip.
  void initList(ShowUserInfo* panel);
  void RestartStrip();
};

}  // namespace kiosk
