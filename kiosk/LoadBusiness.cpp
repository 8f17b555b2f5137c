// Provisioning screen: business-code lookup, message strip and banner.
#include "kiosk/LoadBusiness.h"

#include <charconv>
#include <optional>
#include <system_error>

#include "engine/engine.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_text.h"
#include "engine/net/web_request.h"
#include "kiosk/BackendApi.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/StringHelpers.h"
#include "kiosk/ImageDownloader.h"

namespace kiosk {

namespace {

// What the settings hold for a kiosk without a business id.
constexpr int kNoBusinessid = 999;

// A decimal integer with white space around it and an optional sign.
std::optional<int> ParseBusinessid(std::string_view text) { return text::ParseInt32(text); }

}  // namespace

LoadBusiness::LoadBusiness() : imageUrl(GameNetwork::quorinServerUrl + "ad/LoadBusiness.png") {}

void LoadBusiness::OnCreate() {
  RegisterMethod("ShowMsgexit", [this] { ShowMsgexit(); });
}

void LoadBusiness::OnFirstFrame() {
  // The dialog is for a kiosk that has no business id stored. (The getter reports a missing
  // id as -16, never as 999, so the setting itself is asked.)
  (void)GameNetwork::GetBusinessid();
  if (GetEngine().settings().GetInt("businessid", kNoBusinessid) == kNoBusinessid) {
    OpenDialog();
    return;
  }
  GetEngine().LoadScene("welcome");
}

void LoadBusiness::OnFrame() {
  // The dialog's one field: Enter and clicks elsewhere end its edit, the dialog gives it back.
  if (isShow && inputField != nullptr && !inputField->IsFocused()) inputField->ActivateInputField();
}

std::string LoadBusiness::DescribeFields() const {
  return std::string("isShow=") + (isShow ? "true" : "false");
}

void LoadBusiness::OpenDialog() {
  isShow = true;
  if (FlmDialog != nullptr) FlmDialog->SetActive(true);
  if (inputField != nullptr) inputField->ActivateInputField();  // typing goes into the code
  StartRoutine(DownloadAndSetImage(imageUrl), "DownloadAndSetImage");
}

engine::Routine LoadBusiness::DownloadAndSetImage(std::string url) {
  auto done = [ref = GetWeakRef<LoadBusiness>()](std::shared_ptr<engine::Sprite> sprite,
                                                 const std::string&) {
    LoadBusiness* self = ref.Get();
    if (self == nullptr || self->targetImage == nullptr || sprite == nullptr) return;
    self->targetImage->sprite = std::move(sprite);
  };
  co_await ImageDownloader::FastDownloadImage(std::move(url), done, {});
}

void LoadBusiness::OnClickOK() {
  const std::string code = engine::Trim(inputField != nullptr ? inputField->text() : std::string());
  if (code.empty()) {
    ShowMsg("请输入福利码！");
  } else {
    StartRoutine(GetBusiness(code));
  }
  engine::Log::Info("businessid = " + code);
}

engine::Routine LoadBusiness::GetBusiness(std::string code) {
  // Encoded as one path segment: a typed "/", "?" or "#" cannot reach another file.
  engine::WebRequest request = engine::WebRequest::Get(
      GameNetwork::quorinServerUrl + "LoadBusiness_" + backend_api::PercentEncode(code) + ".html");
  request.SetTimeoutSeconds(0);
  co_await request.SendAndWait();
  if (request.result() != engine::WebRequest::Result::kSuccess) {
    ShowMsg("请输入正确的福利码！");
    co_return;
  }
  if (const std::optional<int> businessid = ParseBusinessid(request.Text())) {
    GameNetwork::SetBusinessid(*businessid);
    engine::Settings& settings = GetEngine().settings();
    settings.SetInt("businessid", *businessid);
    settings.Save();  // the kiosk's identity: not left to the next orderly shutdown
  }
  GetEngine().LoadScene("welcome");
}

void LoadBusiness::ShowMsg(const std::string& msg) {
  if (IsInvoking("ShowMsgexit")) CancelInvoke("ShowMsgexit");
  if (Msg == nullptr) return;
  Msg->text = msg;
  if (engine::GameObject* strip = Msg->GetGameObject()->Parent()) strip->SetActive(true);
  Invoke("ShowMsgexit", kMessageSeconds);
}

void LoadBusiness::ShowMsgexit() {
  if (Msg == nullptr) return;
  Msg->text = "";
  if (engine::GameObject* strip = Msg->GetGameObject()->Parent()) strip->SetActive(false);
}

}  // namespace kiosk
