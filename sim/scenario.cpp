/*
 * Holds the state of the simulated backend and builds its answers from it. Setters change
 * sessions, devices, catalogue, menu, playlist and version texts under mutex_; Backend and Content
 * answer from that same state. Backend also changes it, since registrations, kill flags and
 * cancellations arrive as requests. Time comes from NowLocked, so a clock given to SetClock also
 * drives session expiry. Functions ending in Locked expect the caller to hold mutex_. An empty
 * optional from Backend or Content means that the endpoint or path has no answer here.
 */
#include "sim/scenario.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace sim {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kJsonType[] = "application/json;charset=UTF-8";
constexpr char kTextType[] = "text/html; charset=utf-8";

// Formats in UTC whatever the time zone of the machine: 0 gives "1970-01-01 00:00:00".
std::string FormatBeginTime(int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[96];
  std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

// Returns the first match, so a repeated key counts once; an absent key and an empty value look
// the same to the caller.
std::string QueryValue(const std::vector<QueryItem>& query, const std::string& key) {
  for (const auto& item : query) {
    if (item.key == key) return item.value;
  }
  return {};
}

// Writes compact JSON. The replace handler swaps invalid UTF-8 for the replacement character,
// where the default handler would throw, so bad text in a catalogue or a session still gives an
// answer.
Answer JsonAnswer(const Json& json) {
  return Answer{200, json.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType};
}

Answer Ok() { return JsonAnswer(Json{{"code", 0}, {"msg", "success"}}); }

// The category list of generated game i: one main category, every fourth game
// also a two-player game (category 1), so that all 13 are covered from 13 games on.
std::string GeneratedDoubles(int i) {
  int main_category = i % 13;
  std::string doubles = std::to_string(main_category);
  // Skipped when the main category is already 1, so it is not listed twice: game 3 gives "3:1",
  // while game 27 stays "1".
  if (i % 4 == 3 && main_category != 1) doubles += ":1";
  return doubles;
}

}  // namespace

// Codes 0 and 7 frame six placeholder apps, with names[code - 1] matching codes 1 to 6. businessid
// stays unset, which lets QueryUIGameinfo fill in the one from the request.
std::vector<MenuEntry> DefaultMenu(const std::string& launcher_package) {
  std::vector<MenuEntry> menu;
  menu.push_back({0, "游戏大厅", launcher_package, "", std::nullopt});
  const char* names[] = {"影视", "音乐", "浏览器", "应用商店", "设置", "文件管理"};
  for (int code = 1; code <= 6; ++code) {
    menu.push_back({code, names[code - 1], fmt::format("com.example.app{}", code),
                    fmt::format("com.example.app{}.MainActivity", code), std::nullopt});
  }
  menu.push_back({7, "退出", "exit", "", std::nullopt});
  return menu;
}

Scenario::Scenario() : menu_(DefaultMenu("com.kiosk.launcher")) {
  // These URLs start with kBasePlaceholder, not with a concrete host, as do the video URLs of the
  // generated catalogue.
  std::string base = kBasePlaceholder;
  playlist_ = {{base + "/media/attract_1.mp4", base + "/ad/attract_bg.png"},
               {base + "/media/attract_2.mp4", base + "/ad/attract_bg.png"}};
}

void Scenario::SetClock(Clock clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

int64_t Scenario::Now() const {
  std::lock_guard lock(mutex_);
  return NowLocked();
}

// Expects mutex_ to be held. A custom clock therefore runs under the lock and should not call back
// into this object. Without one, the system clock is used in whole seconds.
int64_t Scenario::NowLocked() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Scenario::RegisterDevice(const std::string& device_id, const std::string& business_id,
                              const std::string& area) {
  std::lock_guard lock(mutex_);
  // operator[] creates the record on first contact, and registrations still being 0 marks it as
  // new. first_seen is set just then, while a repeated registration overwrites the business and
  // area and raises the count.
  Device& device = devices_[device_id];
  if (device.registrations == 0) device.first_seen = NowLocked();
  device.device_id = device_id;
  device.business_id = business_id;
  device.area = area;
  ++device.registrations;
}

std::vector<Device> Scenario::Devices() const {
  std::lock_guard lock(mutex_);
  std::vector<Device> out;
  for (const auto& [id, device] : devices_) out.push_back(device);
  return out;
}

bool Scenario::SetCatalogueText(const std::string& json_text, std::string* error) {
  // Parsed before the lock is taken and with exceptions off, so broken text shows up as a
  // discarded value. On failure the previous catalogue stays in place, and error may be null.
  Json parsed = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_array()) {
    if (error) *error = "the catalogue must be a JSON array";
    return false;
  }
  std::lock_guard lock(mutex_);
  catalogue_ = std::move(parsed);
  return true;
}

bool Scenario::LoadCatalogueFile(const std::string& file_path, std::string* error) {
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + file_path;
    return false;
  }
  std::stringstream text;
  // An empty file leaves the text empty, which SetCatalogueText then rejects as not being a JSON
  // array.
  text << in.rdbuf();
  return SetCatalogueText(text.str(), error);
}

// Builds the whole list before locking, so requests see either the old catalogue or the complete
// new one. The output depends on the options alone: the first game has id 1, gameId "1001",
// doubles "0" and files named after "game_001".
void Scenario::GenerateCatalogue(const CatalogueOptions& options) {
  std::string base = kBasePlaceholder;
  Json games = Json::array();
  for (int i = 0; i < options.games; ++i) {
    // Pads to at least three digits, so game 1000 simply becomes "1000". GeneratedPicturePaths and
    // GeneratedVideoPaths repeat this numbering and must change along with it.
    std::string n = fmt::format("{:03d}", i + 1);
    Json game;
    game["id"] = i + 1;
    game["path"] = "cloud/games/game_" + n;
    game["gamevideo"] = base + "/media/game_" + n + ".mp4";
    game["name"] = fmt::format("Game {} 游戏", n);
    game["bigpic"] = fmt::format("第{}号游戏", i + 1);
    game["doubles"] = GeneratedDoubles(i);
    game["smallpic"] = "game_" + n + ".png";
    game["tenantId"] = "tenant-" + n;
    game["tenantSecret"] = "secret-" + n;
    game["gameId"] = std::to_string(1000 + i + 1);
    game["cloudChannel"] = "channel-a";
    game["initialRes"] = "1280x720";
    game["resolution"] = "1920x1080";
    game["starttype"] = std::to_string(i % 2);
    game["smallgamevideo"] = base + "/media/game_" + n + "_small.mp4";
    // Only the first game carries the device-wide values, such as the queue text, device number
    // and telephone. With 0 games they are absent altogether.
    if (i == 0) {
      game["videopath"] = options.queue_text;
      game["deviceId"] = options.device_number;
      game["tel"] = options.tel;
      game["appid"] = "wxsimappid0001";
      game["process"] = "1";
    }
    games.push_back(std::move(game));
  }
  std::lock_guard lock(mutex_);
  catalogue_ = std::move(games);
}

std::vector<std::string> Scenario::GeneratedPicturePaths(int games) {
  std::vector<std::string> out;
  for (int i = 0; i < games; ++i) {
    out.push_back(fmt::format("/ad/androidGameForImage/game_{:03d}.png", i + 1));
  }
  return out;
}

// Gives two paths for each game, the normal and the small clip, matching gamevideo and
// smallgamevideo without their base.
std::vector<std::string> Scenario::GeneratedVideoPaths(int games) {
  std::vector<std::string> out;
  for (int i = 0; i < games; ++i) {
    out.push_back(fmt::format("/media/game_{:03d}.mp4", i + 1));
    out.push_back(fmt::format("/media/game_{:03d}_small.mp4", i + 1));
  }
  return out;
}

nlohmann::ordered_json Scenario::Catalogue() const {
  std::lock_guard lock(mutex_);
  return catalogue_;
}

void Scenario::StartSession(const std::string& device_id, Session session) {
  std::lock_guard lock(mutex_);
  // A begin of 0 means now, and the text is derived after that so the two agree; a begintime given
  // by the caller is kept. end_time gets no default, so a session whose end is not in the future
  // disappears at its first poll.
  if (session.begin_unix == 0) session.begin_unix = NowLocked();
  if (session.begintime.empty()) session.begintime = FormatBeginTime(session.begin_unix);
  // Replaces a running session of the same device, including its kill flag.
  sessions_[device_id] = std::move(session);
}

void Scenario::StartSessionFor(const std::string& device_id, int64_t seconds) {
  Session session;
  // One clock reading serves both ends, so the length is exact: at 1000 with 300 seconds the
  // session ends at 1300. Now releases the lock before StartSession takes it.
  int64_t now = Now();
  session.begin_unix = now;
  session.end_time = now + seconds;
  StartSession(device_id, std::move(session));
}

bool Scenario::EndSession(const std::string& device_id) {
  std::lock_guard lock(mutex_);
  return sessions_.erase(device_id) > 0;
}

// Marks the session but does not end it; the device learns of the stop from isKill in its next
// poll answer. Returns false when the device has no session.
bool Scenario::SetRemoteStop(const std::string& device_id, bool on) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(device_id);
  if (it == sessions_.end()) return false;
  it->second.is_kill = on;
  return true;
}

// Does not check the end time: an expired session is still returned until a poll removes it.
std::optional<Session> Scenario::SessionOf(const std::string& device_id) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(device_id);
  if (it == sessions_.end()) return std::nullopt;
  return it->second;
}

// The text replaces the whole poll body and is sent as it is, so it need not be JSON. An empty
// string is still an override; only nullopt restores the normal answer.
void Scenario::SetPollOverride(const std::string& device_id, std::optional<std::string> body) {
  std::lock_guard lock(mutex_);
  if (body) {
    poll_overrides_[device_id] = std::move(*body);
  } else {
    poll_overrides_.erase(device_id);
  }
}

void Scenario::SetQueueMode(bool on) {
  std::lock_guard lock(mutex_);
  queue_mode_ = on;
}

bool Scenario::QueueMode() const {
  std::lock_guard lock(mutex_);
  return queue_mode_;
}

void Scenario::SetPlaylist(std::vector<PlaylistEntry> playlist) {
  std::lock_guard lock(mutex_);
  playlist_ = std::move(playlist);
}

std::vector<PlaylistEntry> Scenario::Playlist() const {
  std::lock_guard lock(mutex_);
  return playlist_;
}

void Scenario::SetMenu(std::vector<MenuEntry> menu) {
  std::lock_guard lock(mutex_);
  menu_ = std::move(menu);
}

// Rebuilds the default menu, so entries set earlier through SetMenu are lost.
void Scenario::SetLauncherPackage(const std::string& package_name) {
  SetMenu(DefaultMenu(package_name));
}

// nullopt removes the entry, after which Content falls back to the default version for this
// business.
void Scenario::SetVersion(int business_id, std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  if (text) {
    versions_[business_id] = std::move(*text);
  } else {
    versions_.erase(business_id);
  }
}

void Scenario::SetDefaultVersion(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  default_version_ = std::move(text);
}

void Scenario::SetTvboxVersion(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  tvbox_version_ = std::move(text);
}

void Scenario::SetUpdatePackageSize(uint64_t size) {
  std::lock_guard lock(mutex_);
  update_package_size_ = size;
}

uint64_t Scenario::UpdatePackageSize() const {
  std::lock_guard lock(mutex_);
  return update_package_size_;
}

void Scenario::SetProvisioningCode(const std::string& code, const std::string& business_id) {
  std::lock_guard lock(mutex_);
  provisioning_[code] = business_id;
}

// Expects mutex_ to be held, and is not const because a poll is what removes an expired session.
std::string Scenario::PollAnswerLocked(const std::string& device_id) {
  // Checked first, so an override hides the session and also leaves an expired one in place.
  if (auto it = poll_overrides_.find(device_id); it != poll_overrides_.end()) return it->second;
  auto it = sessions_.find(device_id);
  // A session is over in the very second of its end time. One with is_kill set is kept beyond
  // that, so the device can still poll the stop.
  if (it != sessions_.end() && it->second.end_time <= NowLocked() && !it->second.is_kill) {
    // The paid time is over: the backend no longer reports the player.
    sessions_.erase(it);
    // erase made the iterator invalid; end() leads into the "no user" answer below.
    it = sessions_.end();
  }
  if (it == sessions_.end()) {
    return Json{{"code", 1}, {"msg", "当前设备没有用户"}, {"result", nullptr}}.dump();
  }
  const Session& s = it->second;
  Json result;
  result["begintime"] = s.begintime;
  result["headimgurl"] = s.headimgurl;
  result["nickname"] = s.nickname;
  result["openid"] = s.openid;
  result["endTime"] = s.end_time;
  // Sent as the text "true" or "false", not as a JSON boolean; StateJson uses a real boolean.
  result["isKill"] = s.is_kill ? "true" : "false";
  result["id"] = s.id;
  return Json{{"code", 0}, {"msg", "success"}, {"result", std::move(result)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Answer> Scenario::Backend(const std::string& endpoint,
                                        const std::vector<QueryItem>& query) {
  // Held for the whole call, so each answer comes from one consistent state. Branches must
  // therefore work on the members directly or through Locked functions, not through the public
  // methods that lock.
  std::lock_guard lock(mutex_);
  if (endpoint == "gameinfo") {
    return JsonAnswer(catalogue_);
  }
  if (endpoint == "gameuserinfo") {
    return Answer{200, PollAnswerLocked(QueryValue(query, "device")), kJsonType};
  }
  if (endpoint == "Querypaidui") {
    // The whole body is the answer: "1" while the kiosk must wait.
    return Answer{200, queue_mode_ ? "1" : "0", kJsonType};
  }
  if (endpoint == "sendTemplate" || endpoint == "updategameinfohandle") {
    return Ok();
  }
  if (endpoint == "setkill") {
    auto it = sessions_.find(QueryValue(query, "device"));
    // Any value other than "true" clears the flag. A device without a session changes nothing and
    // still gets the success answer.
    if (it != sessions_.end()) it->second.is_kill = QueryValue(query, "isKill") == "true";
    return Ok();
  }
  if (endpoint == "cancellation") {
    sessions_.erase(QueryValue(query, "device"));
    return Ok();
  }
  if (endpoint == "updatedeviceinfo") {
    std::string device_id = QueryValue(query, "meno");
    if (device_id.empty()) {
      return JsonAnswer(Json{{"code", 1}, {"msg", "缺少设备号"}});
    }
    // The same steps as RegisterDevice, done here under the lock already held. The device number
    // arrives as "meno" and the business as "id".
    Device& device = devices_[device_id];
    if (device.registrations == 0) device.first_seen = NowLocked();
    device.device_id = device_id;
    device.business_id = QueryValue(query, "id");
    device.area = QueryValue(query, "area");
    ++device.registrations;
    return Ok();
  }
  if (endpoint == "queryvideo") {
    Json list = Json::array();
    for (const auto& entry : playlist_) {
      list.push_back(Json{{"adpath", entry.adpath}, {"videopath", entry.videopath}});
    }
    return JsonAnswer(list);
  }
  if (endpoint == "QueryUIGameinfo") {
    // A missing or unreadable id becomes -2, the same number Content uses for a version page
    // without an id. It is echoed in each menu entry that has no businessid of its own.
    int business = static_cast<int>(ParseInt(QueryValue(query, "Businessid")).value_or(-2));
    Json list = Json::array();
    for (const auto& entry : menu_) {
      list.push_back(Json{{"code", entry.code},
                          {"name", entry.name},
                          {"packageName", entry.package_name},
                          {"path", entry.path},
                          {"businessid", entry.businessid.value_or(business)}});
    }
    return JsonAnswer(list);
  }
  return std::nullopt;
}

// Expects the path without a leading slash. The exact and prefix matches below do not overlap, and
// a known page without a stored text gives nullopt like an unknown one.
std::optional<Answer> Scenario::Content(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto text = [](const std::string& body) { return Answer{200, body, kTextType}; };
  if (path == "tvbox.html") {
    if (tvbox_version_) return text(*tvbox_version_);
    return std::nullopt;
  }
  constexpr std::string_view kVersion = "versionBusiness";
  constexpr std::string_view kHtml = ".html";
  // The size test comes first because the subtraction would wrap for a path shorter than ".html".
  auto ends_with_html = path.size() >= kHtml.size() &&
                        path.compare(path.size() - kHtml.size(), kHtml.size(), kHtml) == 0;
  if (ends_with_html && path.rfind(kVersion, 0) == 0) {
    // The part between prefix and suffix is the business id: "versionBusiness12.html" gives 12 and
    // "versionBusiness.html" gives -2. Other text that is not a number has no page, not even the
    // default one.
    std::string middle =
        path.substr(kVersion.size(), path.size() - kVersion.size() - kHtml.size());
    std::optional<int64_t> id = middle.empty() ? std::optional<int64_t>(-2) : ParseInt(middle);
    if (!id) return std::nullopt;
    if (auto it = versions_.find(static_cast<int>(*id)); it != versions_.end()) {
      return text(it->second);
    }
    // Reached only when this business has no text of its own.
    if (default_version_) return text(*default_version_);
    return std::nullopt;
  }
  constexpr std::string_view kLoad = "LoadBusiness_";
  if (ends_with_html && path.rfind(kLoad, 0) == 0) {
    // The code is compared as text, exactly as given to SetProvisioningCode, and the page body is
    // just the business id.
    std::string code = path.substr(kLoad.size(), path.size() - kLoad.size() - kHtml.size());
    if (auto it = provisioning_.find(code); it != provisioning_.end()) return text(it->second);
    return std::nullopt;
  }
  if (path == "h5/displayPrivacyPolicy.html") {
    return text(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>隐私政策</title></head>"
        "<body><h1>隐私政策</h1><p>Simulated privacy policy.</p></body></html>");
  }
  return std::nullopt;
}

// Takes one snapshot under the lock and changes nothing, so unlike a poll it leaves expired
// sessions in place.
nlohmann::ordered_json Scenario::StateJson() const {
  std::lock_guard lock(mutex_);
  Json state;
  state["now"] = NowLocked();
  state["queue_mode"] = queue_mode_;
  state["catalogue_games"] = catalogue_.size();
  Json devices = Json::array();
  for (const auto& [id, d] : devices_) {
    devices.push_back(Json{{"device", d.device_id},
                           {"businessid", d.business_id},
                           {"area", d.area},
                           {"first_seen", d.first_seen},
                           {"registrations", d.registrations}});
  }
  state["devices"] = std::move(devices);
  Json sessions = Json::array();
  for (const auto& [id, s] : sessions_) {
    // "remaining" is 0 or negative for a session past its end that no poll has removed yet, or
    // that is kept because of its kill flag.
    sessions.push_back(Json{{"device", id},
                            {"openid", s.openid},
                            {"nickname", s.nickname},
                            {"begintime", s.begintime},
                            {"endTime", s.end_time},
                            {"remaining", s.end_time - NowLocked()},
                            {"isKill", s.is_kill}});
  }
  state["sessions"] = std::move(sessions);
  return state;
}

}  // namespace sim
