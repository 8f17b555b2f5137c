// The common part of the payment-code screens adQR, QR, PaiduiQR and QR2: the payment page URL
// of this device, the code drawn into two raw-image widgets once the device has a network,
// and the pay button that opens the same page in the in-app browser.
//
//   class adQR : public PaymentQRWithReRegister {
//    protected:
//     const char* PagePath() const override { return "api-wx/wx/lakalawxinfo8/"; }
//   };
//   // scene builder, inside a CreationBatch
//   auto* screen = object->AddComponent<kiosk::adQR>();
//   screen->raw_image_qr_code = code_a;
//   screen->raw_image_qr_code2 = code_b;
//
// The URL is kiosk::paymentServerUrl + the screen's page path + GameNetwork::GetMacAddress(),
// built anew each time. Offline, the screen looks again every 5 s by the delayed call
// "PostGetUserinfo"; once the code is shown it is never refreshed.
//
// adQR, QR and PaiduiQR (PaymentQRWithReRegister) also carry the re-register button: it
// renews the device id, sends the re-registration and, 10 s later, calls "ExitApp", which asks
// the host to restart the kiosk (or quits when there is no host) so that it starts again
// under its new registration.
//
// Lifetime and threading: scene components, main thread only. The widget references point
// into the same scene. The delayed calls belong to the screen and are cancelled when it goes
// with its scene; the re-registration's answer is dropped once the screen is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Texture;
namespace ui {
class RawImage;
}
}  // namespace engine

namespace kiosk {

class PaymentQR : public engine::Component {
 public:
  static constexpr int kCodeSide = 256;
  static constexpr double kRecheckSeconds = 5.0;

  engine::ui::RawImage* raw_image_qr_code = nullptr;
  engine::ui::RawImage* raw_image_qr_code2 = nullptr;

  // Shows the code when the device has a network, else looks again in 5 s.
  void PostGetUserinfo();
  std::string GetUrl() const;
  // A 256 × 256 picture of the QR code of `text`.
  std::shared_ptr<engine::Texture> generate_qr_code(const std::string& text) const;
  // RGBA pixels, width × height × 4 bytes, top row first. Throws when `text` cannot be encoded.
  std::vector<std::uint8_t> encode_info(const std::string& text, int width, int height) const;
  // Pay button.
  void lakalaPay();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

 protected:
  virtual std::string PagePath() const = 0;
  // Draws the code of `url` into both widgets, in the screen's own order.
  virtual void ShowCode(const std::string& url) = 0;
  // Puts a new code of `url` on `widget` and activates its object; throws for a missing widget.
  void ShowOn(engine::ui::RawImage* widget, const std::string& url) const;
};

class PaymentQRWithReRegister : public PaymentQR {
 public:
  static constexpr double kExitDelaySeconds = 10.0;

  // `raw_image_qr_code2` first, then `raw_image_qr_code`.
  void on_generate_show2(const std::string& url);
  // Re-register button.
  void btnClickQR();
  void updateDevice(const std::string& device);
  // Ten seconds after the re-register button: restart under the new registration.
  void ExitApp();

  void OnCreate() override;
  void OnDestroyed() override;

 protected:
  void ShowCode(const std::string& url) override { on_generate_show2(url); }
};

}  // namespace kiosk
