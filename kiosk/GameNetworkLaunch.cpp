// Game launch through the host activity, the queue check, and the host-call wrappers.
#include <fmt/format.h>

#include <regex>

#include "engine/media/audio.h"
#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "engine/ui/ui_text.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/OpenIE.h"
#include "kiosk/QR2.h"
#include "kiosk/ShowUserInfo.h"
#include "relays/JoystickInput.h"

namespace kiosk {

namespace {

// Starts a chosen game through the host activity and wraps the other calls to the host. RunApp
// keeps the choice in path and pathid, because with the queue check on the start has to wait for a
// web answer; RunGame later reads it back from there, hands the game to the host and reports it to
// the backend. Host calls first get the shared static activity handle from
// InitializeAndroidJavaObjects and drop it afterwards, so the next call looks the activity up
// afresh. Without a handle the host call is skipped.
engine::Engine& CurrentEngine() { return *engine::Engine::Current(); }


// The search resumes after the inserted text, so a replacement is not itself searched again:
// "time" replaced by "17" turns "time, time!" into "17, 17!". The searched word must not be empty,
// as an empty one matches at every position.
void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

// --- host handle ---

bool GameNetwork::InitializeAndroidJavaObjects() {
  if (androidObjectsInitialized && androidJavaObject != nullptr) return true;
  if (!androidJavaClass || androidJavaObject == nullptr) {
    try {
      // Cleared before the lookup, so a failed attempt cannot leave an activity from an earlier
      // one behind.
      androidJavaObject.reset();
      androidJavaClass = false;
      androidJavaClass = engine::HostBridge::Available();
      // Thrown to reach the catch below, which gives both failures the same log line and the same
      // false result.
      if (!androidJavaClass) throw std::runtime_error("no host bridge on this platform");
      androidJavaObject = engine::HostBridge::CurrentActivity();
      // androidJavaClass is already true here, but the null object alone makes the next call try
      // again.
      if (androidJavaObject == nullptr) throw std::runtime_error("no current activity");
      androidObjectsInitialized = true;
      return true;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("初始化AndroidJavaObject失败: ") + e.what());
      androidObjectsInitialized = false;
      return false;
    }
  }
  return androidJavaObject != nullptr;
}

void GameNetwork::CleanupAndroidJavaObjects() {
  androidJavaObject.reset();
  androidJavaClass = false;
  androidObjectsInitialized = false;
}

// An unreachable host leaves the application running; a restart call that throws quits the engine
// instead. The handle is dropped after either outcome of the call.
void GameNetwork::OnRestartApp() {
  if (!InitializeAndroidJavaObjects()) return;
  try {
    androidJavaObject->restartApplication();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("重启应用失败: ") + e.what());
    CurrentEngine().Quit();
  }
  CleanupAndroidJavaObjects();
}

// Hands time to the host unchanged and treats failures like the overload without an argument.
void GameNetwork::OnRestartApp(int time) {
  if (!InitializeAndroidJavaObjects()) return;
  try {
    androidJavaObject->restartApplication(time);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("定时重启应用失败: ") + e.what());
    CurrentEngine().Quit();
  }
  CleanupAndroidJavaObjects();
}

void GameNetwork::startApk(const std::string& packageName, const std::string& path) {
  if (!InitializeAndroidJavaObjects()) return;
  try {
    androidJavaObject->startnApk(packageName, path);
  } catch (const std::exception&) {
    // Quits without a log line of its own, unlike the two restart wrappers.
    CurrentEngine().Quit();
  }
  CleanupAndroidJavaObjects();
}

void GameNetwork::setAndroidVolume(int type) {
  if (!InitializeAndroidJavaObjects()) return;
  try {
    androidJavaObject->setVolume(type);
  } catch (const std::exception&) {
    CurrentEngine().Quit();
  }
  CleanupAndroidJavaObjects();
}

// --- launch ---

void GameNetwork::RunApp(const std::string& path_, const std::string& pathid_) {
  // For a direct start, this also catches what RunGame throws for an unknown id, so the failure
  // ends in the log and not in the caller.
  try {
    engine::Engine& engine = GetEngine();
    if (engine.ActiveSceneName() == "Game") {
      path = path_;
      pathid = pathid_;
      if (isShowPaidui) {
        QueryPaidui();
      } else {
        RunGame();
      }
    } else if (QR2* pay = engine.FindComponent<QR2>()) {
      pay->SetObjectShake();
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error in RunApp: ") + e.what());
  }
}

// Sends the question only when the scene holds an OpenIE; without one the launch ends here. The
// start, if there is one, happens in the answer's callback, after this method has returned.
void GameNetwork::QueryPaidui() {
  OpenIE* queue = GetEngine().FindComponent<OpenIE>();
  if (queue == nullptr) return;
  try {
    SendBackendRequest(
        *this, backend_api::BackendRequest::QueryPaidui,
        backend_api::QueryPaiduiUrl(serverUrl, GetMacAddress()),
        [this](engine::HttpRequestState state, std::string body) {
          if (state != engine::HttpRequestState::kFinished) return;  // the launch is abandoned
          engine::Log::Info("paidui = " + body);
          // Only the exact text "1" holds the player back. Any other finished answer starts the
          // game, even "1" with a line break after it.
          if (body != "1") {
            RunGame();
            return;
          }
          // Looked up again, because the scene may have changed while the answer was on its way.
          OpenIE* panel = GetEngine().FindComponent<OpenIE>();
          if (panel == nullptr) return;
          if (panel->showPaidui != nullptr) panel->showPaidui->SetActive(true);
          std::string message = ShowPaiduiMsg;
          ReplaceAll(message, "time", std::to_string(GetEngine().random().Range(15, 30)));
          ReplaceAll(message, "number", std::to_string(GetEngine().random().Range(20, 40)));
          if (panel->ShowPaiduiMsgUI != nullptr) panel->ShowPaiduiMsgUI->text = message;
          // Invoke finds the method by this name, so the text must change along with ClosePaidui.
          Invoke("ClosePaidui", 5);
        });
  } catch (const std::exception&) {
    // A queue check that cannot be sent is dropped: nothing starts.
  }
}

void GameNetwork::ClosePaidui() {
  OpenIE* queue = GetEngine().FindComponent<OpenIE>();
  if (queue != nullptr && queue->showPaidui != nullptr) queue->showPaidui->SetActive(false);
}

void GameNetwork::RunGame() {
  std::lock_guard<std::recursive_mutex> launch(lockObject);
  // Runs before the report on purpose of order: an unknown id throws here, which skips the report,
  // while a missing host merely returns and the report still goes out.
  CallStartOtherActivityMethod(pathid);
  appName = GetLastPartNameOfPath(path);
  try {
    sendGameStatus(appName, openid);
  } catch (const std::exception&) {
    // The launch report is fire-and-forget.
  }
  if (ShowUserInfo* panel = GetEngine().FindComponent<ShowUserInfo>()) {
    if (panel->surplusTime != nullptr) panel->surplusTime->text = "";
  }
}

void GameNetwork::CallStartOtherActivityMethod(const std::string& id) {
  // Its destructor runs on each way out of this method: the early return, an exception and the
  // normal end.
  struct DropHandles {
    ~DropHandles() { CleanupAndroidJavaObjects(); }
  } drop_handles;  // also when the start fails
  if (!InitializeAndroidJavaObjects()) return;
  // Throws while the arguments are still being built, so the host is never called for an unknown
  // id.
  auto game = [&]() -> const GameTypeList& {
    const GameTypeList* found = GetGameTypeList(id);
    if (found == nullptr) throw std::runtime_error("no game with the id " + id);
    return *found;
  };
  // A blank openid, such as two spaces, is replaced by the device address here; the launch report
  // still carries openid as it is.
  const std::string player = engine::IsBlank(openid) ? GetMacAddress() : openid;
  // The host receives these by position, so the order matters, and the address and cloudChannel
  // each appear twice. With deviceid "1001" and a blank openid, the fifth is "1001_" followed by
  // the address.
  const std::array<std::string, 11> arguments = {
      begintime,
      game().tenantId,
      game().tenantSecret,
      game().cloudChannel,
      fmt::format("{0}_{1}", deviceid, player),
      game().gameId,
      game().initialRes,
      GetMacAddress(),
      game().resolution,
      game().cloudChannel,
      game().startType,
  };
  androidJavaObject->StartOtherActivityMethod(arguments);
  engine::Engine& engine = GetEngine();
  // Reached only when the host call did not throw, so a failed start leaves the background and the
  // user panel in place.
  if (engine::GameObject* background = engine.FindObject("Background")) engine.Destroy(background);
  SetShowUserInfoObj(false);
}

void GameNetwork::SetShowUserInfoObj(bool show) {
  for (ShowUserInfo* panel : GetEngine().FindComponents<ShowUserInfo>()) {
    for (engine::GameObject* part : panel->myObject) {
      if (part != nullptr) part->SetActive(show);
    }
  }
}

void GameNetwork::sendGameStatus(const std::string& name, const std::string& player) {
  sendUrlMessag(backend_api::UpdateGameInfoHandleUrl(serverUrl, GetMacAddress(), name, player),
                backend_api::BackendRequest::UpdateGameInfoHandle, *this);
}

std::string GameNetwork::GetLastPartNameOfPath(const std::string& text) const {
  // Takes the last run of characters that are not separators, plus any separators after it; the
  // second pattern then strips those. "a/b/c/" gives "c/" and then "c", while "///" has no such
  // run and gives an empty string.
  static const std::regex last_segment(R"([^/\\]+[/\\]*$)");
  static const std::regex name(R"([^/\\]+)");
  std::smatch match;
  if (!std::regex_search(text, match, last_segment)) return "";
  const std::string segment = match.str();
  std::smatch inner;
  if (!std::regex_search(segment, inner, name)) return "";
  return inner.str();
}

// Opens the exit dialog but does not end the game itself. A missing relay, sound part or user
// panel makes it return silently.
void GameNetwork::ExitGame(JoystickInput* relay) {
  try {
    engine::Engine& engine = CurrentEngine();
    if (engine.FindComponent<ShowUserInfo>() == nullptr || relay == nullptr ||
        relay->audioSource == nullptr || relay->audioClipclose == nullptr ||
        relay->showUserInfo == nullptr) {
      return;
    }
    // While the help picture is showing, neither the sound nor the dialog comes up.
    if (relay->helpImage != nullptr && relay->helpImage->ActiveSelf()) return;
    relay->audioSource->PlayOneShot(relay->audioClipclose);
    if (relay->showUserInfo->ExitDialog != nullptr) relay->showUserInfo->ExitDialog->SetActive(true);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error in ExitGame: ") + e.what());
  }
}

}  // namespace kiosk
