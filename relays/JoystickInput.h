// The gamepad relay of the carousel scenes ("Main", "browse", "Game"): tile moves, category
// steps, the tile click, back, the exit dialog, the quit panel, the help picture, the volume
// keys in "Game", and the move on from "Main" to "browse" after 300 s.
//
//   // scene builder, inside a CreationBatch
//   auto* relay = input_object->AddComponent<kiosk::JoystickInput>();   // object "InputHandler"
//   relay->audioSource = sounds;
//   relay->audioClipSelect = engine.resources().Load<engine::AudioClip>("select");
//   relay->showUserInfo = panel;   relay->vantrelle_Scroll = strip;   relay->helpImage = help;
//   ...
//   relay->OnClickUp();            // previous category (the session panel's buttons use it)
//
// Releases act (see ButtonUp); presses only set the skeleton's flags and pulses. Every release
// writes "myButtonUp = <name>", then applies the first-login rule (in "Main" while
// GameNetwork::isFirstLogin is set, any release but "SELECT" loads "browse") and the
// post-session rule (in "Main" while GameNetwork::isResertSystem is set, loads "browse").
// Its operations stay callable while the relay is disabled: in keyboard mode the keyboard
// relay drives them.
//
// Lifetime and threading: a scene component, main thread only. The references are set by the
// scene and point into the same scene, so they live as long as the relay; any may be unset.
// The delayed calls "showBtn" and "IsGoTObrowse" and the strip rebuild run on the relay, also
// while it is disabled, and end with it. `isShowHelp` and the skeleton's flags are class-wide.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "relays/GamepadRelay.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
}  // namespace engine

namespace kiosk {

class ShowUserInfo;
class Vantrelle_Scroll;
class MyCustomElementUI;

class JoystickInput : public GamepadRelay<JoystickInput> {
 public:
  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> audioClipStart;
  std::shared_ptr<engine::AudioClip> audioClipclose;
  std::shared_ptr<engine::AudioClip> audioClipSelect;
  Vantrelle_Scroll* vantrelle_Scroll = nullptr;
  ShowUserInfo* showUserInfo = nullptr;
  engine::GameObject* helpImage = nullptr;
  engine::GameObject* appQuit = nullptr;
  static inline bool isShowHelp = false;

  JoystickInput();

  void OnFirstFrame() override;
  std::string DescribeFields() const override;

  // The release of a button name.
  void ButtonUp(const std::string& name);

  void OnClickUp();   // previous category ("Game" and "browse")
  void OnClickDp();   // next category
  void OnClickLp();   // previous tile
  void OnClickRp();   // next tile
  void OnClickStart();  // click the selected tile (select, or launch when already selected)
  void OnClickBack(const std::string& key);
  void OnClicY();
  void ExitGameOK();
  void ExitGameNo();
  void ShowHelp(bool show);
  // The first-login rule.
  void RunIskeyboard(const std::string& key, bool apply);
  // Stick steps apply the first-login rule first.
  void OnStickRelease() { RunIskeyboard("", true); }

 private:
  bool HelpShown() const;
  bool HelpHidden() const;
  bool QuitPanelShown() const;
  bool ExitDialogShown() const;
  void PlaySelect();
  void HideCloseWin();
  void CategoryStep(int direction);
  void initList(ShowUserInfo* panel);
  void showBtn();
  void HideQR();
  void IsGoTObrowse();
  // The carousel's side of the steps.
  void RestartStrip();
  void StripPrevious();
  void StripNext();
  void ClickSelectedTile();

  std::array<MyCustomElementUI*, 3> myCustomElementUI{};
};

}  // namespace kiosk
