// The session panel of the carousel scenes ("Game" and "browse"): the left category menu, the
// player's name and head picture, the customer-service panels, the exit dialog with the session
// cancellation, the end-of-time warnings and the host's message that a launched game returned.
//
//   // scene builder, inside a CreationBatch so the fields are set before creation
//   auto* panel = object->AddComponent<kiosk::ShowUserInfo>();
//   panel->btnGameAll = tabs;                    // position = category number
//   panel->ImagesPresentationDownsideCanvas = canvas;
//   panel->ExitDialog = dialog;
//   ...
//   engine.FindComponent<kiosk::ShowUserInfo>()->PlayGameOver(0);   // one minute left
//   engine.FindComponent<kiosk::ShowUserInfo>()->SetExitMsg();      // end the session
//
// At creation the panel recolours the menu and makes the shared "Background" object under
// ImagesPresentationDownsideCanvas when the scene has none. On its first frame outside
// "browse" it shows the player, clears the one-time login state and fetches the head picture;
// the last head picture of the process is kept in a static and shown at once by the next panel.
//
// Lifetime and threading: a scene component, main thread only; the widget references point
// into its own scene. Its delayed calls and the head-picture routine die with it (a pending
// download is aborted). The cancellation's answer is not looked at, so nothing comes back to
// the panel. `oldheadimgurl` is class-wide.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "kiosk/GameSwitch.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
struct Sprite;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace kiosk {

class ShowUserInfo : public engine::Component {
 public:
  // Further cancellation attempts after one that could not be built or sent, and the pause
  // before each; each runs only while the exit dialog is still open.
  static constexpr int kCancellationRetries = 3;
  static constexpr double kCancellationRetryPauseSeconds = 1.0;

  std::vector<std::shared_ptr<engine::AudioClip>> audioGameOver;
  std::vector<Game_switch> btnGameAll;
  engine::GameObject* ImagesPresentationDownsideCanvas = nullptr;
  engine::ui::Image* headimgurl = nullptr;
  engine::ui::Text* nickname = nullptr;
  std::vector<engine::GameObject*> CustomerService;
  engine::ui::Text* surplusTime = nullptr;
  engine::GameObject* ExitDialog = nullptr;
  std::vector<engine::GameObject*> myObject;
  engine::AudioSource* audioSource = nullptr;
  engine::ui::Text* UserText = nullptr;


  void initLeftMenu();
  void LoadVideo();
  engine::Routine ShowInfo();
  void OnClickCustomerService();
  void PlayGameOver(int index);
  bool BeginSetAudioVolume(float num);
  void closeObjectShake();
  void GetAndroidCallBack(const std::string& text);
  void ShowSurplusTime(const std::string& TotleTime);
  void OnClickCancellation();
  void SetExitMsg();
  void OnClickDouble(int num);
  void OnClickCancel();

  void OnCreate() override;
  void OnFirstFrame() override;
  std::string DescribeFields() const override;

  static const std::shared_ptr<engine::Sprite>& LastHeadPictureForTesting() { return oldheadimgurl; }
  static void ResetSharedStateForTesting();

 private:
  void RetryCancellation();
  bool ExitDialogOpen() const;

  static inline std::shared_ptr<engine::Sprite> oldheadimgurl;

  int cancellation_attempt_ = 0;  // of the SetExitMsg now running; 0 for a fresh one
  int next_retry_attempt_ = 0;    // of the retry scheduled by name
};

}  // namespace kiosk
