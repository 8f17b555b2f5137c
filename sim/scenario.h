// The simulated backend's state and its answers: registered devices, the game
// catalogue, per-device player sessions, queue mode, the attract playlist, the
// launcher menu, version files and provisioning codes.
//
//   sim::Scenario scenario;
//   scenario.SetClock([&] { return virtual_now; });
//   scenario.GenerateCatalogue(40);
//   scenario.StartSessionFor("0123abcd...", 600);   // ends at Now() + 600
//   scenario.SetQueueMode(true);                     // Querypaidui answers "1"
//   sim::Answer a = *scenario.Backend("gameuserinfo", query);
//
// Answers may hold the placeholder kBasePlaceholder ("{{base}}"), which the
// simulator replaces by its base URL without the trailing "/", so that a
// catalogue file can name pictures and videos on the simulator whatever its
// port. Thread-safe: one mutex guards all state; the clock function is called
// under it and must not call back into the scenario.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/wire.h"

namespace sim {

inline constexpr char kBasePlaceholder[] = "{{base}}";
// The business code every simulator knows, for provisioning a fresh kiosk by hand, and the
// business id it stands for.
inline constexpr char kDefaultBusinessCode[] = "8888";
inline constexpr int kDefaultBusinessId = 88;

struct Answer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json;charset=UTF-8";
};

struct Device {
  std::string device_id;    // "meno" of the registration
  std::string business_id;  // "id"
  std::string area;         // "area"
  int64_t first_seen = 0;   // scenario time of the first registration
  int registrations = 0;
};

struct Session {
  std::string openid = "oSimPlayer0001";
  std::string nickname = "玩家&#1";
  std::string headimgurl = std::string(kBasePlaceholder) + "/media/head.png";
  std::string begintime;    // "" = formatted from begin_unix
  int64_t begin_unix = 0;
  int64_t end_time = 0;     // Unix seconds
  bool is_kill = false;
  int64_t id = 57;
};

struct PlaylistEntry {
  std::string videopath;
  std::string adpath;
};

struct MenuEntry {
  int code = 0;
  std::string name;
  std::string package_name;
  std::string path;
  std::optional<int> businessid;  // nullopt = the business id of the request
};

struct CatalogueOptions {
  int games = 40;
  std::string device_number = "1001";  // "deviceId" of element 0
  std::string tel = "400-800-1234";
  std::string queue_text;              // "videopath" of element 0; "" = no queue mode in the kiosk
};

class Scenario {
 public:
  using Clock = std::function<int64_t()>;

  Scenario();

  // Time in Unix seconds; wall clock unless set.
  void SetClock(Clock clock);
  int64_t Now() const;

  // Devices (registration requests add them too).
  void RegisterDevice(const std::string& device_id, const std::string& business_id,
                      const std::string& area);
  std::vector<Device> Devices() const;

  // Catalogue: a JSON array answered verbatim (after placeholder substitution).
  bool SetCatalogueText(const std::string& json_text, std::string* error);
  bool LoadCatalogueFile(const std::string& file_path, std::string* error);
  // Generated games spread over the 13 categories 0..12, with pictures
  // "game_NNN.png" and videos "/media/game_NNN.mp4" and "/media/game_NNN_small.mp4".
  void GenerateCatalogue(const CatalogueOptions& options);
  nlohmann::ordered_json Catalogue() const;
  // Media paths (decoded, leading "/") the generated catalogue names on the simulator.
  static std::vector<std::string> GeneratedPicturePaths(int games);
  static std::vector<std::string> GeneratedVideoPaths(int games);

  // Sessions per device id.
  void StartSession(const std::string& device_id, Session session);
  // A session from Now() to Now() + seconds with the default player.
  void StartSessionFor(const std::string& device_id, int64_t seconds);
  bool EndSession(const std::string& device_id);
  bool SetRemoteStop(const std::string& device_id, bool on);
  std::optional<Session> SessionOf(const std::string& device_id) const;
  // Serves `body` verbatim as the poll answer of this device (for odd wire forms);
  // nullopt restores the normal answer.
  void SetPollOverride(const std::string& device_id, std::optional<std::string> body);

  void SetQueueMode(bool on);
  bool QueueMode() const;

  void SetPlaylist(std::vector<PlaylistEntry> playlist);
  std::vector<PlaylistEntry> Playlist() const;
  void SetMenu(std::vector<MenuEntry> menu);
  void SetLauncherPackage(const std::string& package_name);  // entry 0 of the default menu

  // Version files: "versionBusiness" + id + ".html" ("versionBusiness.html" for -2).
  void SetVersion(int business_id, std::optional<std::string> text);
  // Answer for a business id without its own text; nullopt = 404.
  void SetDefaultVersion(std::optional<std::string> text);
  void SetTvboxVersion(std::optional<std::string> text);  // "tvbox.html"
  // Update packages "launcher-"/"tvbox-" + id + "-release.apk": size of the generated body.
  void SetUpdatePackageSize(uint64_t size);
  uint64_t UpdatePackageSize() const;

  // Provisioning: "LoadBusiness_" + code + ".html" answers the business id; an unknown code
  // is a 404. kDefaultBusinessCode is served from the start.
  void SetProvisioningCode(const std::string& code, const std::string& business_id);

  // The answer of a backend endpoint ("gameinfo", "gameuserinfo", ...; the part
  // after "api-business/wx/"), or nullopt when there is no such endpoint.
  std::optional<Answer> Backend(const std::string& endpoint, const std::vector<QueryItem>& query);
  // The answer of a text file of the content host (path without leading "/"),
  // or nullopt when it is not one the scenario knows.
  std::optional<Answer> Content(const std::string& path) const;

  // A summary for the control interface.
  nlohmann::ordered_json StateJson() const;

 private:
  int64_t NowLocked() const;
  std::string PollAnswerLocked(const std::string& device_id);

  mutable std::mutex mutex_;
  Clock clock_;
  std::map<std::string, Device> devices_;
  nlohmann::ordered_json catalogue_ = nlohmann::ordered_json::array();
  std::map<std::string, Session> sessions_;
  std::map<std::string, std::string> poll_overrides_;
  bool queue_mode_ = false;
  std::vector<PlaylistEntry> playlist_;
  std::vector<MenuEntry> menu_;
  std::map<int, std::string> versions_;
  std::optional<std::string> default_version_ = "1";
  std::optional<std::string> tvbox_version_ = "1";
  uint64_t update_package_size_ = 65536;
  std::map<std::string, std::string> provisioning_ = {{kDefaultBusinessCode, std::to_string(kDefaultBusinessId)}};
};

// The default menu of the set-top-box launcher: entry 0 the kiosk itself (by default the package
// the desktop host of the kiosk executable reports), 7 "exit".
std::vector<MenuEntry> DefaultMenu(const std::string& launcher_package);

}  // namespace sim
