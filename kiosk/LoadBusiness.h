// The provisioning screen: ties the kiosk to its merchant through a business code (福利码).
//
//   // scene builder of the provisioning scene, inside a CreationBatch
//   auto* screen = object->AddComponent<kiosk::LoadBusiness>();
//   screen->inputField = code_field;   // the engine input field the code is typed into
//   screen->Msg = message_text;        // its parent is the message strip, hidden with it
//   screen->targetImage = banner;      // the dialog's banner picture
//   screen->FlmDialog = dialog;        // input, OK button and banner
//   ok_button->onClick.AddListener([screen] { screen->OnClickOK(); });
//   code_field->onSubmit.AddListener([screen](const std::string&) { screen->OnClickOK(); });
//
// The first frame goes on to "welcome" when a business id is stored (the setting
// "businessid"); without one it opens the dialog, whose input field keeps the focus while it is
// open (after Enter or a wrong code the operator types on at once). OK looks up
// "LoadBusiness_" + code + ".html" on the content host; a body holding a decimal integer becomes the business id (session object and
// setting "businessid"), and "welcome" is loaded whether or not it parsed. An unknown code or
// no connection shows a message for 3 s and leaves the operator on the dialog.
//
// Lifetime and threading: a scene component, main thread only. Lookups and the banner fetch
// are routines of the screen (each OK press starts its own) and end with its scene, aborting
// their request; the pending "ShowMsgexit" call dies with the screen too.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
class InputField;
class Text;
}  // namespace ui
}  // namespace engine

namespace kiosk {

class LoadBusiness : public engine::Component {
 public:
  static constexpr double kMessageSeconds = 3.0;

  engine::ui::InputField* inputField = nullptr;
  engine::ui::Text* Msg = nullptr;
  engine::ui::Image* targetImage = nullptr;
  engine::GameObject* FlmDialog = nullptr;

  LoadBusiness();

  // The dialog's OK button.
  void OnClickOK();
  // Looks `code` (already trimmed) up on the content host.
  engine::Routine GetBusiness(std::string code);
  // Shows `msg` for 3 s after the last call.
  void ShowMsg(const std::string& msg);
  void ShowMsgexit();
  // Puts the banner from the picture cache on targetImage; a failure leaves the scene's one.
  engine::Routine DownloadAndSetImage(std::string url);

  bool IsDialogShown() const { return isShow; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  std::string DescribeFields() const override;

 private:
  void OpenDialog();

  bool isShow = false;
  std::string imageUrl;
};

}  // namespace kiosk
