// Session polling: one request a second, the remaining paid time, player notices, the end of
// the session view and the remote stop.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/engine.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ShowUserInfo.h"
#include "kiosk/StringHelpers.h"
#include "relays/JoystickInput.h"

namespace kiosk {

namespace {


using text::ParseInt32;

// Notices whose request cannot even be built or sent are started over a few times only, so a
// persistent fault cannot loop for ever.
constexpr int kNoticeRebuildAttempts = 3;

}  // namespace

// Drops the fraction of the engine clock's time, so remaining times built on it are whole seconds.
int64_t GameNetwork::GetNowTime() {
  return static_cast<int64_t>(engine::Engine::Current()->clock().UnixTime());
}

void GameNetwork::StartGetRemoteServerGameuserinfo() {
  // Each processed catalogue answer comes here; one chain already asks every second.
  if (IsRunning(poll_chain_)) return;
  poll_chain_ = StartRoutine(GetRemoteServerGameuserinfo(), "GetRemoteServerGameuserinfo");
}

// Sends one request per cycle and goes straight on to the wait; answers come later through
// OnPollAnswer, so several can be outstanding. The wait stands outside the try block, so a cycle
// that throws still pauses a second before the next.
engine::Routine GameNetwork::GetRemoteServerGameuserinfo() {
  for (;;) {
    try {
      engine::Engine& engine = GetEngine();
      if (engine.ActiveSceneName() == "Game" && !isFluencyControlRunning) {
        (void)StartRoutine(FluencyControl(), "FluencyControl");
      }
      if (engine.reachability().IsReachable()) {
        timeNumber = 0;
        if (cachedGameUserInfoUrl.empty()) {
          cachedGameUserInfoUrl = backend_api::GameUserInfoUrl(serverUrl, GetMacAddress());
        }
        SendBackendRequest(*this, backend_api::BackendRequest::GameUserInfo, cachedGameUserInfoUrl,
                           [this](engine::HttpRequestState state, std::string body) {
                             OnPollAnswer(state, body);
                           });
      } else if (++timeNumber >= 61) {
        // Reached on the 61st offline cycle in a row, as an online one puts the count back to 0.
        // Starting again from 0 spaces further restart requests 61 cycles apart in a lasting
        // outage.
        timeNumber = 0;
        OnRestartApp();
      }
    } catch (const std::exception& e) {
      engine::Log::Info(std::string("error=") + e.what());
    }
    co_await engine::WaitSeconds(1);
  }
}

void GameNetwork::OnPollAnswer(engine::HttpRequestState state, const std::string& body) {
  // kFinished says nothing about the HTTP status: a 500 page with a valid body is handled like
  // other answers.
  if (state != engine::HttpRequestState::kFinished || engine::IsBlank(body)) return;
  try {
    const nlohmann::json answer = engine::ParseJson(body);
    if (!answer.is_object() || !answer.contains("code")) return;
    // Read as text first, so 1 and "1" are the same code. "x" or 1.5 gives no value and the answer
    // is dropped, as it must not pass for 0, which means a session.
    const std::optional<int> code = ParseInt32(engine::JsonText(answer, "code"));
    if (!code) return;
    SetGetRemoteServerGameuserinfo(*code, answer);
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("JSON解析错误: ") + e.what());
  }
}

void GameNetwork::SetGetRemoteServerGameuserinfo(int code, const nlohmann::json& answer) {
  engine::Engine& engine = GetEngine();
  const std::string scene = engine.ActiveSceneName();
  if (code != 0) {
    JoystickInput::isShowHelp = true;
    if (scene == "Welcome") {
      go();
    } else if (scene == "Game") {
      ShowUserInfo* panel = engine.FindComponent<ShowUserInfo>();
      if (panel == nullptr) return;
      const bool dialog_open = panel->ExitDialog != nullptr && panel->ExitDialog->ActiveSelf();
      if (isExitNumber > 5 || dialog_open) {
        go();
      } else {
        ++isExitNumber;
      }
    }
    return;
  }
  SetUserinfo(answer);
  if (scene == "Game") {
    SetGameOver(endTime - GetNowTime(), engine.FindComponent<ShowUserInfo>());
  } else if (engine.PendingSceneLoad() != "Game") {
    // Polls do not wait for each other, so several answers can land before the load takes
    // effect: the player hears of the session once.
    SendMsgToWX(0, nickname);
    engine.LoadScene("Game");
  }
}

void GameNetwork::SetUserinfo(const nlohmann::json& answer) {
  try {
    const nlohmann::json& result = engine::JsonMember(answer, "result");
    if (!result.is_object()) return;
    if (engine::IsBlank(result.dump())) return;
    begintime = engine::JsonText(result, "begintime");
    headimgurl = engine::JsonText(result, "headimgurl");
    const std::string name = engine::JsonText(result, "nickname");
    if (engine::Trim(name) == GetMacAddress()) {
      nickname = engine::JsonText(result, "id") + "-" + std::to_string(businessid);
    } else {
      nickname = name;
    }
    openid = engine::JsonText(result, "openid");
    // Text that is no int32 counts as 0, so a time in milliseconds such as 1767225999999 becomes
    // 0, which go() and FluencyControl take as no end time.
    endTime = ParseInt32(engine::JsonText(result, "endTime")).value_or(0);
    if (text::EqualsIgnoringCase(engine::JsonText(result, "isKill"), "true")) {
      try {
        sendUrlMessag(backend_api::SetKillUrl(serverUrl, GetMacAddress()),
                      backend_api::BackendRequest::SetKill, *this);
      } catch (const std::exception& e) {
        // The stop is obeyed even when its acknowledgement cannot be sent.
        engine::Log::Warning(std::string("setkill: ") + e.what());
      }
      if (ShowUserInfo* panel = GetEngine().FindComponent<ShowUserInfo>()) panel->SetExitMsg();
      OnRestartApp();
    }
  } catch (const std::exception&) {
    // What was read before the fault stays; the rest of the answer is ignored.
  }
}

// T is the remaining time in whole seconds. From 180 up both warnings are armed again, with notice
// 0 if one had been given. From 179 down to 31 the first warning and notice 3 come once, and below
// 60 the second warning joins them, so a first look at 45 gives both.
void GameNetwork::SetGameOver(int64_t T, ShowUserInfo* panel) {
  if (panel == nullptr) return;
  try {
    if (T >= 180) {
      if (isPlayGameOver1 || isPlayGameOver3) SendMsgToWX(0, nickname);
      isPlayGameOver1 = false;
      isPlayGameOver3 = false;
    } else if (T > 30) {
      if (!isPlayGameOver3) {
        // The flag goes up before the calls, so one that throws is not repeated at every poll.
        isPlayGameOver3 = true;
        panel->PlayGameOver(1);
        SendMsgToWX(3, begintime);
      }
      if (T < 60 && !isPlayGameOver1) {
        isPlayGameOver1 = true;
        panel->PlayGameOver(0);
      }
    }
  } catch (const std::exception&) {
    // The flags stay as they are; the next poll decides again.
  }
}

void GameNetwork::go() {
  if (endTime > 0) {
    endTime = 0;
    isResertSystem = true;
  }
  isExitNumber = 0;
  SendMsgToWX(1, nickname);
  GetEngine().LoadScene("Main");
}

// Has two retry paths. An exception while building or sending starts over at once, for attempts 0,
// 1 and 2 in all, then logs an error. A request that goes out but does not finish is left to
// RetrySendMsgToWX, which waits first.
void GameNetwork::SendMsgToWX(int type, const std::string& name, int attempt) {
  engine::Log::Info("deviceid = " + deviceid);
  if (engine::IsBlank(openid) && engine::Trim(deviceid) == "0") return;
  try {
    const std::string time_text = ShowSurplusTime(endTime - GetNowTime());
    const std::string device = type == 3 ? deviceid : GetMacAddress();
    const std::string url =
        backend_api::SendTemplateUrl(serverUrl, openid, device, name, time_text, type);
    engine::Log::Info("serverUrl = " + url);
    SendBackendRequest(*this, backend_api::BackendRequest::SendTemplate, url,
                       [this, type, name](engine::HttpRequestState state, std::string body) {
                         if (state == engine::HttpRequestState::kFinished) {
                           engine::Log::Info("sendTemplate = " + body);
                           notice_wait_.Reset();
                         } else {
                           RetrySendMsgToWX(type, name);
                         }
                       });
  } catch (const std::exception& e) {
    if (attempt + 1 < kNoticeRebuildAttempts) {
      SendMsgToWX(type, name, attempt + 1);
    } else {
      engine::Log::Error(std::string("SendMsgToWX gave up: ") + e.what());
    }
  }
}

void GameNetwork::RetrySendMsgToWX(int type, const std::string& name) {
  // One entry per type: a newer failure replaces the older name. The wait grows only when no
  // resend is scheduled, so several failures in one round share one timer.
  pending_notices_[type] = name;
  if (!IsInvoking("SendPendingNotices")) Invoke("SendPendingNotices", notice_wait_.Next());
}

void GameNetwork::SendPendingNotices() {
  std::map<int, std::string> notices;
  // Emptied before sending, so a notice that fails again is stored for the next round and does not
  // alter the map this loop walks.
  notices.swap(pending_notices_);
  for (const auto& [type, name] : notices) SendMsgToWX(type, name);
}

std::string GameNetwork::ShowSurplusTime(int64_t T) {
  try {
    if (T < 0) {
      if (ShowUserInfo* panel = GetEngine().FindComponent<ShowUserInfo>()) {
        if (++isGameOver >= 11) panel->SetExitMsg();
        return "0分钟";
      }
    }
    // 90061 gives 1 day, 1 hour, 1 minute and 1 second. Leading days and hours of 0 are left out
    // but minutes stay, so 45 gives "0分钟45秒".
    const int32_t t = static_cast<int32_t>(T);
    const int32_t days = t / 86400;
    const int32_t hours = (t % 86400) / 3600;
    const int32_t minutes = (t % 3600) / 60;
    const int32_t seconds = t % 60;
    if (days > 0) return fmt::format("{}天{}小时{}分钟{}秒", days, hours, minutes, seconds);
    if (hours > 0) return fmt::format("{}小时{}分钟{}秒", hours, minutes, seconds);
    return fmt::format("{}分钟{}秒", minutes, seconds);
  } catch (const std::exception&) {
    return "";
  }
}

// Ends a session that runs out while offline, when no poll answer can report it. It looks once
// after its wait, and the poll loop starts it again. Unlike go(), it sends no notice and keeps
// endTime.
engine::Routine GameNetwork::FluencyControl() {
  isFluencyControlRunning = true;
  co_await engine::WaitSeconds(GetEngine().random().Range(1, 3));
  try {
    engine::Engine& engine = GetEngine();
    if (engine.ActiveSceneName() == "Game" && endTime > 0 && endTime < GetNowTime() &&
        !engine.reachability().IsReachable()) {
      isResertSystem = true;
      engine.LoadScene("Main");
    }
  } catch (const std::exception&) {
  }
  // Reached after an exception too, since the catch swallows it; a flag left true would keep the
  // poll loop from starting the next check.
  isFluencyControlRunning = false;
}

void GameNetwork::sendUrlMessag(const std::string& url, backend_api::BackendRequest kind,
                                engine::Component& owner) {
  backend_api::RequireAbsoluteUrl(url);
  SendBackendRequest(owner, kind, url, [](engine::HttpRequestState, std::string) {});
}

}  // namespace kiosk
