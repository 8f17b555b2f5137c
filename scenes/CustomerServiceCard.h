// The face of a customer-service panel of the carousel scenes: the merchant's service number,
// and a quiet screen behind it.
//
//   auto* card = panel_object->AddComponent<scenes::CustomerServiceCard>();
//   card->phone = number_text;               // "400-800-1234", or who to ask when there is none
//
// The session panel shows the card when the selection reaches the customer-service tab, which
// has no game list: the strip empties, so the card stops the preview that was playing for the
// last game, and fills in the number the catalogue gave.
//
// Lifetime and threading: a scene component, main thread only; `phone` is a scene reference.
#pragma once

#include "engine/core/component.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace scenes {

class CustomerServiceCard : public engine::Component {
 public:
  static constexpr const char* kNoNumberText = "请联系店内工作人员";

  engine::ui::Text* phone = nullptr;

  void OnEnable() override;
};

}  // namespace scenes
