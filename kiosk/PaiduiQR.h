// Payment code of the paid-session scene "Game" (queue mode page), with the re-register button.
//
//   auto* screen = object->AddComponent<kiosk::PaiduiQR>();   // inside a CreationBatch
//   screen->raw_image_qr_code = code_a;
//   screen->raw_image_qr_code2 = code_b;
//
// Lifetime and threading: a scene component, main thread only (see PaymentQR.h).
#pragma once

#include "kiosk/PaymentQR.h"

namespace kiosk {

class PaiduiQR : public PaymentQRWithReRegister {
 protected:
  std::string PagePath() const override;
};

}  // namespace kiosk
