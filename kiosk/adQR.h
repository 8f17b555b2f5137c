// Payment code of the waiting screen "Welcome", with the re-register button.
//
//   auto* screen = object->AddComponent<kiosk::adQR>();   // inside a CreationBatch
//   screen->raw_image_qr_code = code_a;
//   screen->raw_image_qr_code2 = code_b;
//
// Lifetime and threading: a scene component, main thread only (see PaymentQR.h).
#pragma once

#include "kiosk/PaymentQR.h"

namespace kiosk {

class adQR : public PaymentQRWithReRegister {
 protected:
  std::string PagePath() const override;
};

}  // namespace kiosk
