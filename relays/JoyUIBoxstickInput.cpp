#include "relays/JoyUIBoxstickInput.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/media/image_codec.h"
#include "engine/media/sprite.h"
#include "engine/net/web_request.h"
#include "engine/platform/host_activity.h"
#include "engine/platform/json_text.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ObjectShake.h"
#include "kiosk/VersionCheck.h"

namespace kiosk {

namespace {

namespace fs = std::filesystem;

// The tip picture is a screen-sized advert; anything far beyond that is refused before decoding.
constexpr size_t kMaxTipPictureBytes = size_t{8} << 20;
// At four bytes a pixel, 4096 by 4096 comes to exactly 64 MiB, so the limits agree. They are
// needed beside the byte limit because a small compressed file can decode to a huge picture.
const engine::DecodeLimits kTipPictureLimits{.max_width = 4096, .max_height = 4096,
                                             .max_pixel_bytes = size_t{64} << 20};

// A decimal integer, given as a JSON number or as a string of digits; anything else throws.
int ReadMenuInteger(const nlohmann::json& element, const char* key) {
  const std::string text = engine::JsonText(element, key);
  size_t used = 0;
  int value = 0;
  try {
    // stoi stops at the first character it cannot use, so "12a" gives 12 with used at 2; comparing
    // that with the length of 3 refuses the text. A value too large for int throws and ends in the
    // same kind of error.
    value = std::stoi(text, &used, 10);
  } catch (const std::exception&) {
    throw engine::JsonReadError(std::string("\"") + key + "\" is not a decimal integer: " + text);
  }
  if (used != text.size()) {
    throw engine::JsonReadError(std::string("\"") + key + "\" is not a decimal integer: " + text);
  }
  return value;
}

}  // namespace

UIGameInfo JoyUIBoxstickInput::SetUIGameInfo(int id, const std::string& name,
                                             const std::string& packageName,
                                             const std::string& path, int code, int businessid) {
  return UIGameInfo{id, name, packageName, path, code, businessid};
}

// Forgets the table and the first-run flag, so the next OnCreate shows the opening tip and loads
// its picture again.
void JoyUIBoxstickInput::ResetSharedStateForTesting() {
  UIMenu.clear();
  isFirst = false;
}

void JoyUIBoxstickInput::OnCreate() {
  // Delayed calls find their method by these names, so registration comes before InvokeRepeating
  // below, and the names must match the strings passed to the Invoke family elsewhere.
  RegisterMethod("Close0Tips", [this] { Close0Tips(); });
  RegisterMethod("RunApk", [this] { RunApk(); });
  RegisterMethod("OnClickGoto0", [this] { OnClickGoto0(); });
  imageUrl = GameNetwork::quorinServerUrl + "ad/uitips.png";
  if (!isFirst) {
    isFirst = true;
    SetTip(0, true);
    InvokeRepeating("Close0Tips", 0, 1);
    StartRoutine(LoadImage(), "LoadImage");
  }
  HideOffline();
}

void JoyUIBoxstickInput::OnFirstFrame() {
  GameNetwork::isTVBOX = true;  // never set back in this process
  // Must run before initBtn, which overwrites the normal colour of the buttons and takes the
  // highlighted look from these copies.
  for (size_t i = 0; i < button.size() && i < originalColors.size(); ++i) {
    if (button[i] != nullptr) originalColors[i] = button[i]->colors;
  }
  initBtn();
  StartVersionCheck();
  if (engine::GameObject* core = GetEngine().FindObject("core")) GetEngine().Destroy(core);
}

void JoyUIBoxstickInput::OnFrame() {
  if (timeTextObj == nullptr || !timeTextObj->ActiveSelf()) return;
  const float now = static_cast<float>(GetEngine().Time().time);
  if (now - lastExecutionTime < 1.0f) return;
  if (timeText != nullptr) timeText->text = GameNetwork::downloadName;
  // A small allowance for the rounding of summed frame times.
  if (IsConnectedToInternet() && GetEngine().Time().time + 1e-3 >= versionRetryAt) {
    HideOffline();
    StartVersionCheck();
  }
  lastExecutionTime = now;
}

std::string JoyUIBoxstickInput::DescribeFields() const {
  return "buttonCount=" + std::to_string(buttonCount) + " entries=" + std::to_string(UIMenu.size());
}

// --- highlight and navigation ---

void JoyUIBoxstickInput::initBtn() {
  engine::Log::Info("buttonCount = " + std::to_string(buttonCount));
  for (engine::ui::Button* b : button) {
    if (b == nullptr) continue;
    b->colors.normal = normalColor;
    if (auto* shake = b->GetComponent<ObjectShake>()) shake->isEnable = false;
  }
  // GotoEntry stores its position without a check, so the range is tested here; kMaxButtons guards
  // the index into originalColors.
  if (buttonCount < 0 || buttonCount >= static_cast<int>(button.size()) ||
      buttonCount >= kMaxButtons) {
    return;
  }
  engine::ui::Button* selected = button[static_cast<size_t>(buttonCount)];
  if (selected == nullptr) return;
  if (auto* shake = selected->GetComponent<ObjectShake>()) shake->isEnable = true;
  selected->colors = originalColors[static_cast<size_t>(buttonCount)];
}

// The entries form a ring: with 8 buttons, a step forward from 7 gives 8 and wraps to 0, and a
// step back from 0 gives -1 and wraps to 7. Steps are ignored while a tip is up, since a pending
// second pass of RunApk reads buttonCount again and would start a different entry.
void JoyUIBoxstickInput::StepBy(int delta) {
  if (GetIstips()) return;
  const int count = static_cast<int>(button.size());
  if (count == 0) return;
  buttonCount += delta;
  if (buttonCount < 0) buttonCount = count - 1;
  if (buttonCount >= count) buttonCount = 0;
  initBtn();
}

void JoyUIBoxstickInput::OnClickUp() { StepBy(-1); }
void JoyUIBoxstickInput::OnClickLp() { StepBy(-1); }
void JoyUIBoxstickInput::OnClickDp() { StepBy(1); }
void JoyUIBoxstickInput::OnClickRp() { StepBy(1); }

bool JoyUIBoxstickInput::GetIstips() const {
  for (const engine::GameObject* tip : tips) {
    if (tip != nullptr && tip->ActiveSelf()) return true;
  }
  return false;
}

// --- tips and banner ---

bool JoyUIBoxstickInput::TipShown(size_t index) const {
  return index < tips.size() && tips[index] != nullptr && tips[index]->ActiveSelf();
}

void JoyUIBoxstickInput::SetTip(size_t index, bool shown) {
  if (index < tips.size() && tips[index] != nullptr) tips[index]->SetActive(shown);
}

void JoyUIBoxstickInput::HideAllTips() {
  for (size_t i = 0; i < tips.size(); ++i) SetTip(i, false);
}

// Activating the text also turns on the polling in OnFrame, which copies downloadName into the
// label. Besides a lost network, an unreadable version file and a package mismatch on entry 0 lead
// here.
void JoyUIBoxstickInput::ShowOffline() {
  if (timeTextObj != nullptr) timeTextObj->SetActive(true);
  GameNetwork::downloadName = msg;
  GameNetwork::OnRestartApp(kRestartDelayMs);
}

void JoyUIBoxstickInput::OnVersionFileUnreadable() {
  // The network is there but the content host fails: asking again every second, with a restart
  // each time, would only load the host.
  if (timeTextObj != nullptr) timeTextObj->SetActive(true);
  GameNetwork::downloadName = msg;
  if (!versionRestartAsked) {
    versionRestartAsked = true;
    GameNetwork::OnRestartApp(kRestartDelayMs);
  }
  // The banner's once-a-second look starts from now, so that it finds the wait over on time.
  const double now = GetEngine().Time().time;
  lastExecutionTime = static_cast<float>(now);
  versionRetryAt = now + versionWait.Next();
}

void JoyUIBoxstickInput::HideOffline() {
  if (timeTextObj != nullptr) timeTextObj->SetActive(false);
}

// One tick of the countdown. With num at 3, three calls write 2, 1 and 0, and the third closes the
// tip, restores num and cancels the repetition. If confirm closed the tip earlier, the ticks still
// run on to zero, so that num is restored.
void JoyUIBoxstickInput::Close0Tips() {
  --num;
  if (tip0Text != nullptr) tip0Text->text = std::to_string(num);
  if (num <= 0) {
    num = kTipCountdownStart;
    SetTip(0, false);
    CancelInvoke("Close0Tips");
  }
}

engine::Routine JoyUIBoxstickInput::LoadImage() {
  engine::WebRequest request = engine::WebRequest::Get(imageUrl);
  request.SetTimeoutSeconds(0);
  request.SetMaxBodyBytes(kMaxTipPictureBytes);
  co_await request.SendAndWait();
  if (request.result() != engine::WebRequest::Result::kSuccess) {
    engine::Log::Error(request.Error().empty() ? "HTTP " + std::to_string(request.ResponseCode())
                                               : request.Error());
    co_return;
  }
  engine::DecodeResult decoded = engine::DecodePicture(request.Bytes(), kTipPictureLimits);
  if (!decoded.Ok()) {
    engine::Log::Error(decoded.error);
    co_return;
  }
  if (tips.empty() || tips[0] == nullptr) co_return;
  if (auto* image = tips[0]->GetComponent<engine::ui::Image>()) {
    auto texture = std::make_shared<engine::Texture>(std::move(*decoded.texture));
    texture->SetName("uitips.png");
    image->sprite = std::make_shared<engine::Sprite>(std::move(texture));
  }
}

// --- confirm and launches ---

void JoyUIBoxstickInput::OnClickOpenApp() {
  // Tested before GetIstips, which counts this tip too and would swallow the press; here confirm
  // closes the opening tip and launches nothing.
  if (TipShown(0)) {
    SetTip(0, false);
    return;
  }
  if (GetIstips()) return;
  switch (buttonCount) {
    case 0: OnClickGoto0(); break;
    case 1: OnClickGoto1(); break;
    case 2: OnClickGoto2(); break;
    case 3: OnClickGoto3(); break;
    case 4: OnClickGoto4(); break;
    case 5: OnClickGoto5(); break;
    case 6: OnClickGoto6(); break;
    case 7: OnClickGoto7(); break;
    default: break;
  }
}

void JoyUIBoxstickInput::GotoEntry(int position) {
  if (GetIstips()) return;
  buttonCount = position;
  initBtn();
  RunApk();
}

// Normally runs twice per launch. The first pass finds no hint, shows one and schedules itself
// after kHintSeconds; the second finds the hint, takes it down and starts the package. Network and
// table are looked at on both passes, as either can change in between.
void JoyUIBoxstickInput::RunApk() {
  if (!IsConnectedToInternet()) {
    // At the second step the hint goes too, so that the menu answers input while it waits for
    // the restart or the network.
    if (HintShown()) HideAllTips();
    ShowOffline();
    return;
  }
  HideOffline();
  const auto entry = UIMenu.find(buttonCount);
  if (HintShown()) {
    HideAllTips();
    if (entry == UIMenu.end()) {
      engine::Log::Error("no menu entry at position " + std::to_string(buttonCount));
      return;
    }
    GameNetwork::startApk(entry->second.packageName, entry->second.path);
    return;
  }
  // Positions 0 to 2 use the hint at index 2, positions 3 to 7 the one at index 1; the other is
  // taken down.
  if (buttonCount >= 0 && buttonCount <= 2) {
    SetTip(2, true);
    SetTip(1, false);
  } else if (buttonCount >= 3 && buttonCount <= 7) {
    SetTip(1, true);
    SetTip(2, false);
  }
  // One pending pass is enough: another would arrive after the hint is gone and be taken for a
  // first pass.
  if (IsInvoking("RunApk")) return;
  if (entry == UIMenu.end()) {
    // Nothing to start: the hint goes again at once rather than blocking the menu for nothing.
    engine::Log::Error("no menu entry at position " + std::to_string(buttonCount));
    HideAllTips();
    return;
  }
  if (engine::Trim(entry->second.packageName) == "exit") {
    GetEngine().Quit();
    return;
  }
  Invoke("RunApk", kHintSeconds);
}

void JoyUIBoxstickInput::OnClickGoto0() {
  buttonCount = 0;
  initBtn();
  if (!IsConnectedToInternet()) {
    // The second step (hint on screen) answers as the other entries do, without the hint.
    if (HintShown()) {
      HideAllTips();
      ShowOffline();
    }
    return;
  }
  HideOffline();
  const auto entry = UIMenu.find(0);
  if (entry == UIMenu.end()) {
    if (HintShown()) HideAllTips();  // the table changed under a pending second step
    return;
  }
  // Entry 0 leads to a scene of this program rather than to another package, so it goes on only if
  // the table names the running package.
  if (engine::Trim(entry->second.packageName) != GetAndroidPackageName()) {
    if (HintShown()) HideAllTips();
    ShowOffline();
    return;
  }
  HideOffline();
  // The same two passes as in RunApk: with the hint up the scene loads, otherwise the hint is
  // shown and this method is scheduled once.
  if (HintShown()) {
    HideAllTips();
    GetEngine().LoadScene("welcome");
    return;
  }
  SetTip(1, false);
  SetTip(2, true);
  if (!IsInvoking("OnClickGoto0")) Invoke("OnClickGoto0", kHintSeconds);
}

void JoyUIBoxstickInput::OnClickQuit() {
  engine::Log::Info("OnClickQuit");
  GetEngine().Quit();
}

bool JoyUIBoxstickInput::IsConnectedToInternet() { return GetEngine().reachability().IsReachable(); }

std::string JoyUIBoxstickInput::GetAndroidPackageName() {
  const std::shared_ptr<engine::HostActivity> activity = engine::HostBridge::CurrentActivity();
  if (activity == nullptr) return {};
  try {
    return activity->getPackageName();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("getPackageName: ") + e.what());
    return {};
  }
}

// --- release handling ---

void JoyUIBoxstickInput::ButtonUp(const std::string& name) {
  // The navigation and confirm flags are cleared before their action, the shoulder buttons'
  // after it; B, X and Y only clear theirs.
  if (name == "LB" || name == "RB") {
    BeginSetAudioVolume(name == "LB" ? 1 : 0);
    ClearHeldFlag(name);
    return;
  }
  ClearHeldFlag(name);
  if (name == "Up") {
    OnClickUp();
  } else if (name == "Lp") {
    OnClickLp();
  } else if (name == "Dp") {
    OnClickDp();
  } else if (name == "Rp") {
    OnClickRp();
  } else if (name == "A" || name == "START" || name == "SELECT") {
    OnClickOpenApp();
  }
}


// --- version check, update and menu table ---

void JoyUIBoxstickInput::StartVersionCheck() {
  // One check at a time: a check without a time limit may still be waiting on its file.
  if (versionCheck.Valid() && IsRunning(versionCheck)) return;
  versionCheck = StartRoutine(GetVersion(), "GetVersion");
}

engine::Routine JoyUIBoxstickInput::GetVersion() {
  using Copy = VersionCheck::Copy;
  VersionCheck::Reading reading;
  co_await VersionCheck::ReadVersionFile(
      GameNetwork::quorinServerUrl +
          VersionCheck::VersionFileName(Copy::kSetTopBox, GameNetwork::GetBusinessid()),
      &reading);
  if (!reading.readable) {
    OnVersionFileUnreadable();
    co_return;
  }
  versionWait.Reset();
  versionRetryAt = 0;
  versionRestartAsked = false;
  HideOffline();
  if (reading.remote == reading.local) {
    LoadUIMenu();
    co_return;
  }
  // Any difference updates, a lower version included.
  co_await DownloadAndPlayApk(GameNetwork::quorinServerUrl +
                              VersionCheck::PackageFileName(Copy::kSetTopBox,
                                                            GameNetwork::GetBusinessid()));
}

engine::Routine JoyUIBoxstickInput::DownloadAndPlayApk(std::string videoUrl) {
  engine::Log::Info("videoUrl = " + videoUrl);
  const std::string url = engine::Trim(videoUrl);
  const fs::path savePath = GetEngine().App().DataFolder() / VersionCheck::LastPathSegment(url);
  engine::Log::Info("savePath" + savePath.string());
  VersionCheck::Download download;
  co_await VersionCheck::DownloadPackage(url, savePath, &download);
  if (!download.saved) {
    engine::Log::Error((download.path_taken ? "APK保存失败：" : "APK下载失败：") + download.error);
    co_return;
  }
  engine::Log::Info("APK下载并保存成功：" + savePath.string());
  try {
    if (GameNetwork::InitializeAndroidJavaObjects()) {
      GameNetwork::androidJavaObject->InstallApk(savePath.string());
      GameNetwork::CleanupAndroidJavaObjects();
    }
  } catch (const std::exception& e) {
    GameNetwork::CleanupAndroidJavaObjects();
    engine::Log::Error(std::string("APK保存失败：") + e.what());
  }
}

void JoyUIBoxstickInput::LoadUIMenu() {
  try {
    const std::string url =
        backend_api::QueryUIGameinfoUrl(GameNetwork::serverUrl, GameNetwork::GetBusinessid());
    SendBackendRequest(*this, backend_api::BackendRequest::QueryUIGameinfo, url,
                       [this](engine::HttpRequestState state, const std::string& body) {
                         OnMenuAnswer(state, body);
                       });
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("LoadUIMenu Exception = ") + e.what());
  }
}

void JoyUIBoxstickInput::OnMenuAnswer(engine::HttpRequestState state, const std::string& body) {
  // Unfinished or blank: the table stays as it was, and nothing is asked again.
  if (state != engine::HttpRequestState::kFinished || engine::IsBlank(body)) return;
  if (body.size() > kMaxMenuAnswerBytes) {
    engine::Log::Error("LoadUIMenu: answer of " + std::to_string(body.size()) + " bytes refused");
    return;
  }
  nlohmann::json answer;
  try {
    answer = engine::ParseJson(body);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("LoadUIMenu Exception = ") + e.what());
    return;
  }
  engine::Log::Info(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  // Any JSON answer replaces the table: one that is no list (an error object of the backend,
  // say) leaves it empty.
  UIMenu.clear();
  if (!answer.is_array()) {
    engine::Log::Error("LoadUIMenu Exception = the menu answer is not an array");
    return;
  }
  try {
    for (const nlohmann::json& element : answer) {
      const int code = ReadMenuInteger(element, "code");
      const std::string name = engine::JsonText(element, "name");
      const std::string packageName = engine::JsonText(element, "packageName");
      const std::string path = engine::JsonText(element, "path");
      const int businessid = ReadMenuInteger(element, "businessid");
      // Codes are unique: a repeated one ends the reading, as any other bad element does.
      if (UIMenu.contains(code)) {
        throw engine::JsonReadError("code " + std::to_string(code) + " is already in the menu");
      }
      UIMenu.emplace(code, SetUIGameInfo(code, name, packageName, path, code, businessid));
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("LoadUIMenu Exception = ") + e.what());
  }
}

}  // namespace kiosk
