// The session object: created with the first scene that holds it, kept across every scene
// load, and the holder of the kiosk's shared state in its static fields.
//
//   // scene builder
//   engine.CreateObject("GameNetwork")->AddComponent<kiosk::GameNetwork>();
//   ...
//   const auto& list = kiosk::GameNetwork::myCustomGameTypeList;   // published catalogue
//   std::string id = kiosk::GameNetwork::GetMacAddress();
//
// At creation a second copy destroys its whole object; the first one fetches the catalogue
// 0.5 s after its first frame (again every 5 s while offline; a failed answer is retried after
// 1 s, 2 s, 4 s, 8 s, and the fifth failure of the run asks the host to restart instead) and
// builds the game list and the thirteen category lists, 20 games per frame, publishing the
// category map only when the whole answer is done. A new build stops one still running, and
// only one poll chain ever runs. A notice whose answer does not come is sent again after 1 s,
// 2 s, 4 s ... (at most 60 s), one pending resend per notice type.
//
// Lifetime and threading: main thread only. The statics outlive every instance; tests reset
// them with ResetSharedStateForTesting().
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/net/http_client.h"
#include "kiosk/BackendApi.h"
#include "kiosk/GameTypeList.h"
#include "kiosk/RetryWait.h"

namespace engine {
class HostActivity;
struct Sprite;
}

namespace kiosk {

class JoystickInput;
class ShowUserInfo;

using GameList = std::vector<GameTypeList>;

class GameNetwork : public engine::Component {
 public:
  static constexpr int MAX_RETRY_COUNT = 3;
  static constexpr int VIDEO_BATCH_SIZE = 4;
  static constexpr int kCategoryCount = 13;


  // --- shared state ---
  static inline std::string serverUrl;        // backend base, ends with "/"; a deployment setting
  static inline std::string quorinServerUrl;  // content host base, ends with "/"
  static inline bool ismemberPay = true;
  static inline bool isLocalPay = true;
  static inline int CustomerService = 0;
  static inline bool isShowShop = false;
  static inline bool isShowPaidui = false;
  static inline std::string deviceid;  // the backend's number for this kiosk; empty: none yet
  static inline std::string tel;
  static inline std::string openid;
  static inline std::string nickname;
  static inline std::string headimgurl;
  static inline std::string videopath;
  static inline int isDoules = 0;
  static inline bool isResertSystem = false;
  static inline bool isFirstLogin = true;
  static inline bool isTVBOX = false;
  static inline std::string downloadName;
  static inline std::map<std::string, std::shared_ptr<engine::Sprite>> myICON;
  static inline std::recursive_mutex myICONLock;  // taken when a picture is added
  static inline std::map<int, std::shared_ptr<GameList>> myCustomGameTypeList;
  static inline std::string physicalAddress;

  // --- operations ---
  static int GetBusinessid();
  static void SetBusinessid(int id) { businessid = id; }
  static bool CheckSplit(const std::string& text, int target);
  static std::string GetMacAddress();
  static std::string GetFileExtension(std::string_view text);
  static bool IsVideoFile(std::span<const std::uint8_t> header);
  static int64_t GetNowTime();

  // Host activity (reached through these wrappers only).
  static bool InitializeAndroidJavaObjects();
  static void CleanupAndroidJavaObjects();
  static void OnRestartApp();
  static void OnRestartApp(int time);
  static void startApk(const std::string& packageName, const std::string& path);
  static void setAndroidVolume(int type);
  static void ExitGame(JoystickInput* relay);
  static inline bool androidJavaClass = false;  // the bridge to the host was reached
  static inline std::shared_ptr<engine::HostActivity> androidJavaObject;  // current activity

  // Launch of a chosen game.
  void RunApp(const std::string& path, const std::string& pathid);
  std::string GetLastPartNameOfPath(const std::string& text) const;

  // Session polling: started once the short previews are in (or at once when there are none).
  void StartGetRemoteServerGameuserinfo();

  // Queues one picture of the catalogue by its file name (the carousel asks for missing ones).
  void LoadRemoteImage(const std::string& name);

  static int CurrentBusinessidForTesting() { return businessid; }
  static const std::string& QueueMessageTemplate() { return ShowPaiduiMsg; }
  static void ResetSharedStateForTesting();

  GameNetwork();
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

  // Read by the media queue, the launch and the tests.
  const GameList& AllGames() const { return myGameType; }
  const std::array<std::shared_ptr<GameList>, kCategoryCount>& CategoryLists() const {
    return myGameTypeList;
  }
  int CatalogueFailures() const { return ReStartApp; }
  int64_t EndTime() const { return endTime; }
  const std::string& BeginTime() const { return begintime; }
  int OfflineCycles() const { return timeNumber; }
  int ExitAnswers() const { return isExitNumber; }
  bool WarnedThreeMinutes() const { return isPlayGameOver3; }
  bool WarnedOneMinute() const { return isPlayGameOver1; }
  std::vector<std::string>& FullVideoQueue() { return myVideoPath; }
  std::vector<std::string>& ShortVideoQueue() { return mysmallVideoPath; }
  const GameTypeList* GetGameTypeList(const std::string& index) const;

  // Picture queue shared by all copies (filled by the media queue).
  static inline int _maxConcurrentDownloads = 8;
  static inline int _activeDownloads = 0;
  static inline std::deque<std::string> _pendingDownloads;
  static inline std::set<std::string> _enqueuedFiles;
  static inline std::unordered_map<std::string, std::string> _pathCache;
  static inline std::recursive_mutex lockObject;  // the launch lock
  static inline std::recursive_mutex _queueLock;  // the picture queue, its names and its count

 private:
  void GetGameInfo();
  void ReGetGameInfo();
  struct ParsedCatalogue {
    nlohmann::json array;
    std::string error;
    // Games in each category, at most (an id given twice counts twice): room made up front.
    std::array<size_t, kCategoryCount> category_sizes{};
  };
  void ProcessGameInfo(std::string text);
  void OnCatalogueParsed(const std::shared_ptr<ParsedCatalogue>& parsed);
  engine::Routine CheckList(std::shared_ptr<const nlohmann::json> array,
                            std::array<size_t, kCategoryCount> category_sizes = {});

  // Media queue.
  void ProcessMediaResources(std::shared_ptr<const nlohmann::json> array);
  engine::Routine QueueMediaResources(std::shared_ptr<const nlohmann::json> array);
  // Cache files seen, full and short previews queued and seen while queuing a catalogue.
  using MediaBookkeeping = std::array<std::unordered_set<std::string>, 5>;
  engine::Routine ReleaseBookkeeping(std::shared_ptr<MediaBookkeeping> books);
  engine::Routine ProcessDownloadQueue();
  void CompleteDownload(const std::string& name);
  // The short previews in the order queued: a copy of mysmallVideoPath made while queuing,
  // as copying thousands of addresses at once takes a good part of a frame.
  engine::Routine LoadRemoteMedia2(std::vector<std::string> order);
  engine::Routine LoadRemoteMedia();
  engine::Routine DownloadBatches(std::vector<std::string> urls, bool report_status);
  engine::Routine DownloadSingleVideo(std::string url);
  void StartRoutineChecked(engine::Routine routine, const char* name);

  // Session polling.
  engine::Routine GetRemoteServerGameuserinfo();
  void OnPollAnswer(engine::HttpRequestState state, const std::string& body);
  void SetGetRemoteServerGameuserinfo(int code, const nlohmann::json& answer);
  void SetUserinfo(const nlohmann::json& answer);
  void SetGameOver(int64_t T, ShowUserInfo* panel);
  void go();
  void SendMsgToWX(int type, const std::string& name, int attempt = 0);
  void RetrySendMsgToWX(int type, const std::string& name);
  void SendPendingNotices();
  std::string ShowSurplusTime(int64_t T);
  engine::Routine FluencyControl();
  static void sendUrlMessag(const std::string& url, backend_api::BackendRequest kind,
                            engine::Component& owner);

  // Launch.
  void QueryPaidui();
  void ClosePaidui();
  void RunGame();
  void CallStartOtherActivityMethod(const std::string& pathid);
  void SetShowUserInfoObj(bool show);
  void sendGameStatus(const std::string& appName, const std::string& openid);

  static inline int businessid = -3;
  static inline bool androidObjectsInitialized = false;
  static inline std::string ShowPaiduiMsg;  // queue message template ("time", "number")

  std::array<std::shared_ptr<GameList>, kCategoryCount> myGameTypeList;
  GameList myGameType;
  std::vector<std::string> myVideoPath;
  std::vector<std::string> mysmallVideoPath;
  std::set<std::string> _downloadingVideos;
  std::set<std::string> _downloadedVideos;
  int ReStartApp = 0;
  std::string cachedGameInfoUri;
  int64_t endTime = 0;
  std::string begintime;
  int timeNumber = 0;
  std::string cachedGameUserInfoUrl;
  int isExitNumber = 0;
  int isGameOver = 0;
  bool isPlayGameOver1 = false;
  bool isPlayGameOver3 = false;
  bool isFluencyControlRunning = false;
  std::string path;
  std::string pathid;
  std::string appName;

  static void ForgetPicture(const std::string& url);
  int memory_dropped_id_ = 0;
  RetryWait catalogue_wait_{1.0, 8.0};
  engine::RoutineHandle poll_chain_;
  // Notices waiting to go out again, by type (the newest name of a type wins).
  std::map<int, std::string> pending_notices_;
  RetryWait notice_wait_{1.0, 60.0};
};

}  // namespace kiosk
