// The closing countdown of the help picture: fetches the picture from the content host, shows
// it for 8 s, then hides the help picture and clears JoystickInput::isShowHelp.
//
//   // scene builder: on the help picture object (the relay's helpImage), created inactive
//   auto* closer = help_image->AddComponent<kiosk::countdown>();
//   closer->showImage = help_picture;   // gets the sprite
//   ...
//   help_image->SetActive(true);        // the relay shows the help; the countdown starts
//
// The picture is the content host's "ad/countdown.png" through the picture cache, so a cached
// copy shows at once. A picture that cannot be fetched closes the help at once. The countdown
// runs once per component: showing the help again in the same scene starts no other one.
//
// Lifetime and threading: a scene component, main thread only. The download routine belongs to
// it and ends when its object is hidden or destroyed; the delayed call "closeHelp" still fires
// while the object is hidden and is cancelled when the component goes with its scene.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine::ui {
class Image;
}

namespace kiosk {

class countdown : public engine::Component {
 public:
  static constexpr const char* kPicturePath = "ad/countdown.png";

  engine::ui::Image* showImage = nullptr;

 private:
  int time = 8;

 public:
  // Fetches the help picture through the picture cache and starts the countdown when it
  // arrives.
  void DownloadImage(const std::string& url);
  // Ends the help picture.
  void closeHelp();

  // The help picture's address on the content host.
  static std::string HelpPictureUrl();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;
};

}  // namespace kiosk
