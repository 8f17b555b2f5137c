// The post-session screen of "Main": a 90-second countdown beside the payment code that fits
// the merchant (or, in queue mode, the operator's advertisement), then on to "browse".
//
//   // scene builder, inside a CreationBatch so the fields are set before creation
//   auto* screen = object->AddComponent<kiosk::ResertSystem>();
//   screen->objCode = {local_pay_holder, other_pay_holder, advert_holder};   // hidden at creation
//   screen->timeText = count_a;  screen->timeText2 = count_b;  screen->timeText3 = count_c;
//   screen->targetImage = advert_image;
//   dismiss_button->onClick.push_back([screen] { screen->OnClickDisable(); });
//
// The screen ticks once a second from its first frame, as the delayed call "RunTime" on
// itself; a tick does nothing unless GameNetwork::isResertSystem is set and "Main" is the
// active scene. The 95th counting tick clears the flag, sets GameNetwork::isFirstLogin and loads
// "browse"; the dismiss button clears the flag and loads "browse" at once.
//
// Lifetime and threading: a scene component, main thread only; the widget and object
// references point into its scene. The picture fetches are routines of this component, so
// leaving the scene aborts them and no callback reaches a destroyed screen. Whenever the
// component goes with its scene the post-session flag is cleared.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace kiosk {

class ResertSystem : public engine::Component {
 public:
  static constexpr int kStartCount = 90;
  static constexpr int kLastCount = -5;       // the tick that reaches it ends the screen
  static constexpr double kTickSeconds = 1.0;

 private:
  std::string imageUrl;

 public:
  // 0: payment code for local payment, 1: for the other way of paying, 2: advertisement.
  std::vector<engine::GameObject*> objCode;
  engine::ui::Text* timeText = nullptr;
  engine::ui::Text* timeText2 = nullptr;
  engine::ui::Text* timeText3 = nullptr;

 private:
  int number = kStartCount;

 public:
  engine::ui::Image* targetImage = nullptr;

  // One tick of the countdown.
  void RunTime();
  // The dismiss button: ends the screen at once and loads "browse".
  void OnClickDisable();
  // Fetches the advertisement; shows its holder when it arrives.
  engine::Routine LoadImageFromWeb(std::string url);

  int Number() const { return number; }
  const std::string& ImageUrl() const { return imageUrl; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

 private:
  void HideAll();
  void ShowCount();
};

}  // namespace kiosk
