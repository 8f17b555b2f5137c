// The device-number label, the privacy button and the queue panel of a kiosk screen.
//
//   // scene builder, inside a CreationBatch so the fields are set before creation
//   auto* holder = object->AddComponent<kiosk::OpenIE>();
//   holder->showPaidui = queue_panel;          // hidden at creation
//   holder->ShowPaiduiMsgUI = queue_text;      // written by the session object's queue check
//   holder->myIE = privacy_label;              // may stay null
//   holder->deviceidText = number_label;       // may stay null
//
// At creation the label reads "编号：" + the backend device number + "-" + the business id, the
// queue panel is hidden and the privacy button reads "隐私政策" or, while the shop is off,
// "敬请期待" (and then opens nothing). The privacy page is the content host's
// "h5/displayPrivacyPolicy.html" while customer service is on, the host's root otherwise.
//
// Lifetime and threading: a scene component, main thread only; the widget references point
// into its scene. The session object reaches the queue panel through the first OpenIE found
// by type.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class GameObject;
namespace ui {
class Text;
}
}  // namespace engine

namespace kiosk {

class OpenIE : public engine::Component {
 public:
  engine::GameObject* showPaidui = nullptr;
  engine::ui::Text* ShowPaiduiMsgUI = nullptr;
  engine::ui::Text* myIE = nullptr;

 private:
  std::string url;

 public:
  engine::ui::Text* deviceidText = nullptr;

  // Privacy button.
  void OnClickOpenIE();
  void OnClickOpenIEtoURL(const std::string& page);

  const std::string& PrivacyUrl() const { return url; }

  void OnCreate() override;
  void OnFirstFrame() override;
  std::string DescribeFields() const override;
};

}  // namespace kiosk
