/*
 * Runs the session panel from three sides: engine hooks, button handlers and calls made by name.
 * OnCreate registers the names first, then colours the menu and sets up the background;
 * OnFirstFrame fills in the player and starts ShowInfo, which downloads the head picture across
 * frames. SetExitMsg and PlayGameOver schedule later work under the registered names. Category,
 * player and server data are read from the statics of GameNetwork at the moment of use, so a
 * change there takes effect at the next refresh or send.
 */
#include "kiosk/ShowUserInfo.h"

#include <exception>
#include <span>
#include <string>
#include <utility>

#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/ui/color.h"
#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "engine/net/web_request.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameVideo.h"
#include "relays/JoystickInput.h"

namespace kiosk {

namespace {

constexpr engine::Color kSelectedColor{0.0f, 1.0f, 0.0f, 1.0f};
constexpr int kCustomerServiceTab = 13;  // the category without a game list

// Returns null for an index outside the list as well as for an empty entry, so callers test one
// pointer for both.
engine::GameObject* At(const std::vector<engine::GameObject*>& objects, int index) {
  if (index < 0 || static_cast<size_t>(index) >= objects.size()) return nullptr;
  return objects[static_cast<size_t>(index)];
}

}  // namespace

void ShowUserInfo::ResetSharedStateForTesting() {
  oldheadimgurl.reset();
}

void ShowUserInfo::OnCreate() {
  // Invoke and IsInvoking find these methods by text, so the names must match the ones used in
  // PlayGameOver and SetExitMsg.
  RegisterMethod("closeObjectShake", [this] { closeObjectShake(); });
  RegisterMethod("RetryCancellation", [this] { RetryCancellation(); });
  RegisterMessage("GetAndroidCallBack", [this](const std::string& text) { GetAndroidCallBack(text); });
  initLeftMenu();
  LoadVideo();
}

void ShowUserInfo::OnFirstFrame() {
  engine::Engine& engine = GetEngine();
  if (engine.ActiveSceneName() != "browse") {
    if (nickname != nullptr) nickname->text = GameNetwork::nickname;
    GameNetwork::isFirstLogin = false;
    // SetExitMsg reads openid when it sends, so a cancellation carries an empty one until a new
    // value is set.
    GameNetwork::openid = "";
    if (surplusTime != nullptr) surplusTime->text = "";
    if (ExitDialog != nullptr) ExitDialog->SetActive(false);
    if (headimgurl != nullptr) {
      // With no earlier picture the image is switched off rather than drawn without a sprite;
      // ShowInfo turns it on once a picture is decoded.
      headimgurl->SetEnabled(oldheadimgurl != nullptr);
      headimgurl->sprite = oldheadimgurl;
    }
    StartRoutine(ShowInfo(), "ShowInfo");
  }
  if (UserText != nullptr && !engine::IsBlank(GameNetwork::tel)) {
    UserText->text = "客服电话：" + GameNetwork::tel;
  }
}

void ShowUserInfo::initLeftMenu() {
  for (size_t i = 0; i < btnGameAll.size(); ++i) {
    const Game_switch& tab = btnGameAll[i];
    // The position in btnGameAll is the category number. A category beyond the list, such as 13
    // with five tabs, leaves all tabs white.
    const bool selected = static_cast<int>(i) == GameNetwork::isDoules;
    const engine::Color color = selected ? kSelectedColor : engine::Color::White();
    if (tab.img != nullptr) tab.img->color = color;
    if (tab.txt1 != nullptr) tab.txt1->color = color;
    if (tab.BackgroundImg != nullptr) tab.BackgroundImg->GetGameObject()->SetActive(selected);
    if (tab.img == nullptr) continue;
    if (auto* animation = tab.img->GetComponent<engine::Animation>()) {
      // Each refresh toggles the selected tab's effect.
      if (selected && !animation->IsPlaying()) {
        animation->Play();
      } else {
        animation->Stop();
      }
    }
  }
  // Touches just the panel chosen by GameNetwork::CustomerService; the others keep the state they
  // had.
  if (engine::GameObject* panel = At(CustomerService, GameNetwork::CustomerService)) {
    panel->SetActive(GameNetwork::isDoules == kCustomerServiceTab);
  }
}

void ShowUserInfo::LoadVideo() {
  for (engine::GameObject* part : myObject) {
    if (part != nullptr) part->SetActive(true);
  }
  engine::Engine& engine = GetEngine();
  // Makes repeated calls harmless: creation and a returned game both come through here, and a
  // second background is not made.
  if (engine.FindObject("Background") != nullptr) return;
  engine::GameObject* background = engine.Instantiate("Background", ImagesPresentationDownsideCanvas);
  if (background == nullptr) return;  // no template: the engine has logged it
  // The lookup above goes by this name, so the next call finds this object.
  background->SetName("Background");
  // First among its siblings, so the carousel's other children are drawn over it.
  background->SetAsFirstSibling();
}

engine::Routine ShowUserInfo::ShowInfo() {
  if (!GetEngine().reachability().IsReachable()) co_return;
  if (nickname != nullptr) nickname->text = GameNetwork::nickname;
  // A copy, because the static may change while the download is awaited; the log then still names
  // the address that was asked for.
  const std::string url = GameNetwork::headimgurl;
  engine::WebRequest request = engine::WebRequest::Get(url);
  co_await request.SendAndWait();
  if (request.result() == engine::WebRequest::Result::kConnectionError) {
    engine::Log::Info("加载失败:" + url);
    co_return;
  }
  if (request.result() != engine::WebRequest::Result::kSuccess) {
    engine::Log::Error("-------------" + url);
    co_return;
  }
  engine::DecodeResult picture = engine::DecodePicture(request.Bytes());
  if (!picture.Ok()) {
    engine::Log::Error("-------------" + url);
    co_return;
  }
  auto texture = std::make_shared<engine::Texture>(std::move(*picture.texture));
  texture->SetName("headimgurl");
  auto sprite = std::make_shared<engine::Sprite>(texture);
  // Stored before the widget is checked, so the next panel has the picture even if this one has no
  // image. The failure exits above leave the earlier picture in place.
  oldheadimgurl = sprite;
  if (headimgurl != nullptr) {
    headimgurl->sprite = sprite;
    headimgurl->SetEnabled(true);
  }
}

void ShowUserInfo::OnClickCustomerService() {
  if (engine::GameObject* panel = At(CustomerService, GameNetwork::CustomerService)) {
    panel->SetActive(!panel->ActiveSelf());
  }
}

void ShowUserInfo::PlayGameOver(int index) {
  // Checked before the mute, so a bad index or a missing source leaves the preview's volume alone.
  if (index < 0 || static_cast<size_t>(index) >= audioGameOver.size() || audioSource == nullptr) {
    return;
  }
  // The restore is scheduled only if there was a preview to mute. The warning sounds either way.
  if (BeginSetAudioVolume(0)) Invoke("closeObjectShake", 3);
  audioSource->PlayOneShot(audioGameOver[static_cast<size_t>(index)]);
}

bool ShowUserInfo::BeginSetAudioVolume(float num) {
  GameVideo* preview = GetEngine().FindComponent<GameVideo>();
  if (preview == nullptr) return false;
  preview->SetAudioVolume(num);
  return true;
}

// Sets the volume to 1, not to a value remembered from before the mute.
void ShowUserInfo::closeObjectShake() { BeginSetAudioVolume(1); }

void ShowUserInfo::GetAndroidCallBack(const std::string& text) {
  if (text != "0") return;
  GameNetwork::setAndroidVolume(2);
  LoadVideo();
  if (GameVideo* preview = GetEngine().FindComponent<GameVideo>()) {
    preview->PlayMp4(GameNetwork::videopath);
  } else {
    engine::Log::Info("videopath = gameVideo is null " + GameNetwork::videopath);
  }
}

void ShowUserInfo::ShowSurplusTime(const std::string& /*TotleTime*/) {}

bool ShowUserInfo::ExitDialogOpen() const { return ExitDialog != nullptr && ExitDialog->ActiveSelf(); }

void ShowUserInfo::OnClickCancellation() {
  if (ExitDialogOpen()) SetExitMsg();
}

// Sends without looking at the dialog, unlike OnClickCancellation. A fresh call is attempt 0;
// failures schedule attempts 1, 2 and 3, and a failure of attempt 3 logs the warning, four tries
// in all.
void ShowUserInfo::SetExitMsg() {
  // Taking the number and zeroing it in one step makes any later direct call count as fresh.
  const int attempt = std::exchange(cancellation_attempt_, 0);
  try {
    const std::string url = backend_api::CancellationUrl(
        GameNetwork::serverUrl, GameNetwork::GetMacAddress(), GameNetwork::openid);
    backend_api::RequireAbsoluteUrl(url);
    // The answer is not looked at: the next poll without a session ends the scene.
    SendBackendRequest(*this, backend_api::BackendRequest::Cancellation, url,
                       [](engine::HttpRequestState, std::string) {});
  } catch (const std::exception& e) {
    if (attempt >= kCancellationRetries) {
      engine::Log::Warning(std::string("cancellation not sent: ") + e.what());
      return;
    }
    // A failure while a retry is waiting changes neither its time nor its attempt number.
    if (IsInvoking("RetryCancellation")) return;  // one retry chain at a time
    next_retry_attempt_ = attempt + 1;
    Invoke("RetryCancellation", kCancellationRetryPauseSeconds);
  }
}

void ShowUserInfo::RetryCancellation() {
  cancellation_attempt_ = next_retry_attempt_;
  OnClickCancellation();  // sends only while the dialog is still open
  // Needed when the dialog was closed and SetExitMsg did not take the number; otherwise the next
  // fresh call would start with fewer retries.
  cancellation_attempt_ = 0;
}

void ShowUserInfo::OnClickDouble(int num) {
  engine::Log::Info("OnClickDouble = " + std::to_string(num));
  // The relay then steps one category back from num, so 3 ends as 2. With no relay num itself
  // stays selected.
  GameNetwork::isDoules = num;
  if (JoystickInput* relay = GetEngine().FindComponent<JoystickInput>()) relay->OnClickUp();
}

void ShowUserInfo::OnClickCancel() {
  if (ExitDialog != nullptr) ExitDialog->SetActive(false);
}

std::string ShowUserInfo::DescribeFields() const {
  return "categories=" + std::to_string(btnGameAll.size()) +
         " exitDialog=" + (ExitDialogOpen() ? "open" : "closed");
}

}  // namespace kiosk
