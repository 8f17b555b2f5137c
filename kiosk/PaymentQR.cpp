/*
 * Turns this device's payment page address into a QR picture on two widgets, and opens the same
 * address from the pay button. The first frame runs PostGetUserinfo, which draws through the
 * subclass's ShowCode or, offline, schedules itself again. ShowCode calls ShowOn once per widget,
 * so a throw leaves earlier widgets drawn and later ones untouched. The re-register variant adds a
 * second delayed call, which ends or restarts the app.
 */
#include "kiosk/PaymentQR.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/media/qr_code.h"
#include "engine/media/texture.h"
#include "engine/ui/ui_raw_image.h"
#include "engine/platform/web_view.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/Deployment.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {

// --- PaymentQR ---

void PaymentQR::OnCreate() { RegisterMethod("PostGetUserinfo", [this] { PostGetUserinfo(); }); }

void PaymentQR::OnFirstFrame() { PostGetUserinfo(); }

void PaymentQR::OnDestroyed() { CancelInvoke("PostGetUserinfo"); }

void PaymentQR::PostGetUserinfo() {
  try {
    if (GetEngine().reachability().IsReachable()) {
      ShowCode(GetUrl());
    } else {
      // Only the offline branch schedules another look. An exception from drawing is swallowed
      // below and ends the attempts.
      Invoke("PostGetUserinfo", kRecheckSeconds);
    }
  } catch (const std::exception&) {
    // A code that cannot be drawn leaves the widgets as they were; the screen stays usable.
  }
}

// The parts are joined without separators, so paymentServerUrl must end with "/", as the page
// paths do.
std::string PaymentQR::GetUrl() const {
  return paymentServerUrl + PagePath() + GameNetwork::GetMacAddress();
}

std::vector<std::uint8_t> PaymentQR::encode_info(const std::string& text, int width,
                                                 int height) const {
  std::optional<engine::Texture> code = engine::QrCode::Encode(text, width, height);
  if (!code) throw std::runtime_error("the payment page address cannot be encoded");
  return code->Pixels();
}

// Each call builds a new texture, so the two widgets never share one. The pixel buffer holds 256 ×
// 256 × 4 = 262144 bytes.
std::shared_ptr<engine::Texture> PaymentQR::generate_qr_code(const std::string& text) const {
  auto texture = std::make_shared<engine::Texture>(kCodeSide, kCodeSide, "qr");
  texture->SetPixels(kCodeSide, kCodeSide, encode_info(text, kCodeSide, kCodeSide));
  return texture;
}

void PaymentQR::ShowOn(engine::ui::RawImage* widget, const std::string& url) const {
  if (widget == nullptr) throw std::runtime_error("payment code widget not set");
  widget->texture = generate_qr_code(url);
  widget->GetGameObject()->SetActive(true);
}

void PaymentQR::lakalaPay() { engine::WebView::Open(GetUrl()); }

std::string PaymentQR::DescribeFields() const {
  const bool shown = raw_image_qr_code != nullptr && raw_image_qr_code->texture != nullptr;
  return std::string("code=") + (shown ? "shown" : "waiting") +
         " waiting=" + (IsInvoking("PostGetUserinfo") ? "true" : "false");
}

// --- PaymentQRWithReRegister ---

void PaymentQRWithReRegister::OnCreate() {
  // The base registers "PostGetUserinfo", the name under which the offline recheck is invoked, so
  // an override has to call it.
  PaymentQR::OnCreate();
  RegisterMethod("ExitApp", [this] { ExitApp(); });
}

void PaymentQRWithReRegister::OnDestroyed() {
  PaymentQR::OnDestroyed();
  CancelInvoke("ExitApp");
}

void PaymentQRWithReRegister::on_generate_show2(const std::string& url) {
  ShowOn(raw_image_qr_code2, url);
  ShowOn(raw_image_qr_code, url);
}

void PaymentQRWithReRegister::btnClickQR() {
  // The stored id must go before GetMacAddress is called, so that the id is established and stored
  // afresh.
  GetEngine().settings().DeleteKey("physicalAddress");
  updateDevice(GameNetwork::GetMacAddress());
  // updateDevice catches standard exceptions and does not wait for the answer, so the exit is
  // scheduled even when the request fails.
  Invoke("ExitApp", kExitDelaySeconds);
}

void PaymentQRWithReRegister::updateDevice(const std::string& device) {
  try {
    SendBackendRequest(*this, backend_api::BackendRequest::ReRegister,
                       backend_api::ReRegisterUrl(GameNetwork::serverUrl, device),
                       [](engine::HttpRequestState state, const std::string& body) {
                         if (state == engine::HttpRequestState::kFinished) {
                           engine::Log::Info("sendTemplate = " + body);
                         }
                       });
  } catch (const std::exception& e) {
    engine::Log::Info(std::string("Exception = ") + e.what());
  }
}

void PaymentQRWithReRegister::ExitApp() {
  // A kiosk that only quit would stay dark until someone restarts it by hand; starting again
  // is what makes the new registration take effect.
  if (GameNetwork::InitializeAndroidJavaObjects()) {
    GameNetwork::OnRestartApp();
  } else {
    GetEngine().Quit();
  }
}

}  // namespace kiosk
