/*
 * Fetches the game catalogue from the backend and turns it into the lists of games and categories
 * that the kiosk shows. The first frame schedules GetGameInfo, the answer is parsed on a worker,
 * and OnCatalogueParsed then starts CheckList, which fills the lists a batch per frame. Request
 * and catalogue failures go through ReGetGameInfo, which schedules another attempt or gives up.
 * The lists are changed on the main thread and can be seen half filled while CheckList runs.
 * Static helpers supply the business id, the device id and the category test.
 */
#include "kiosk/GameNetwork.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <set>
#include <vector>

#include "engine/engine.h"
#include "engine/core/worker_reply.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/CrashLogHandler.h"
#include "kiosk/GetMD5.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/ShowUserInfo.h"
#include "kiosk/MediaNames.h"
#include "kiosk/StringHelpers.h"

namespace kiosk {

namespace {

// Marks "nothing stored", so a setting that really holds 999 is treated as missing too.
constexpr int kBusinessidUnset = 999;
// Games handled per frame: a catalogue of 45 is built in batches of 20, 20 and 5.
constexpr int kBatchSize = 20;


// An engine must be current, because the static helpers below use its settings without an instance
// of the component.
engine::Engine& CurrentEngine() { return *engine::Engine::Current(); }

}  // namespace

// --- statics ---

int GameNetwork::GetBusinessid() {
  // More than a read: each call sets these shared flags and puts businessid back to its fallback.
  // A stored id is only returned; OnCreate is what copies it into businessid.
  ismemberPay = true;
  isLocalPay = true;
  businessid = -16;
  CustomerService = 1;
  isShowShop = true;
  const int stored = CurrentEngine().settings().GetInt("businessid", kBusinessidUnset);
  return stored == kBusinessidUnset ? businessid : stored;
}

namespace {

// The parts of a "doubles" text up to the first one that is not a 32-bit integer, and that one.
struct CategoryParts {
  std::vector<int32_t> values;
  // Set only when the split stopped early; values then holds the parts before it.
  std::optional<std::string> bad_part;
};

// "1:3" gives the values 1 and 3. "1:x:3" gives the value 1 and the bad part "x"; the 3 is not
// read.
CategoryParts SplitCategories(const std::string& text) {
  CategoryParts parts;
  // A game without categories is not an error, so no bad part is recorded and nothing is logged
  // for it.
  if (text.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    // For the last part the length is npos, which makes substr run to the end of the text.
    const size_t length = colon == std::string::npos ? std::string::npos : colon - start;
    std::string part = engine::Trim(std::string_view(text).substr(start, length));
    const std::optional<int32_t> value = text::ParseInt32(part);
    if (!value) {
      parts.bad_part = std::move(part);
      return parts;
    }
    parts.values.push_back(*value);
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// Games per category, for the room the category lists need; logs nothing (a worker runs it).
void CountCategories(const nlohmann::json& array,
                     std::array<size_t, GameNetwork::kCategoryCount>& sizes) {
  if (!array.is_array()) return;
  for (const nlohmann::json& item : array) {
    // Entries with a repeated id are counted here although CheckList skips them. The sizes are
    // only used to reserve room, so counting too many does no harm.
    const CategoryParts parts = SplitCategories(engine::JsonText(item, "doubles"));
    for (int t = 0; t < GameNetwork::kCategoryCount; ++t) {
      // A search rather than a tally: a text of "2:2" adds one game to category 2, as it does when
      // the lists are built.
      if (std::find(parts.values.begin(), parts.values.end(), t) != parts.values.end()) ++sizes[t];
    }
  }
}

bool InCategory(const CategoryParts& parts, int target) {
  // A match comes before the complaint: for "2:x", target 2 is found silently, while target 3 logs
  // the bad part and returns false.
  if (std::find(parts.values.begin(), parts.values.end(), target) != parts.values.end()) {
    return true;
  }
  if (parts.bad_part) {
    // The parts are read in order, so a bad part ends the test: no later part can match.
    engine::Log::Info("CheckSplit: the category \"" + *parts.bad_part + "\" is not a 32-bit integer");
  }
  return false;
}

}  // namespace

bool GameNetwork::CheckSplit(const std::string& text, int target) {
  return InCategory(SplitCategories(text), target);
}

std::string GameNetwork::GetMacAddress() {
  // The id comes from the stored setting, then from a non-blank physicalAddress, and last from the
  // graphics and device ids. Whatever is chosen is saved at once, so later runs keep the same id
  // even if the hardware values change.
  engine::Settings& settings = CurrentEngine().settings();
  if (settings.HasKey("physicalAddress")) return settings.GetString("physicalAddress");
  std::string id = physicalAddress;
  if (engine::Trim(id).empty()) {
    const engine::SystemInfo& info = CurrentEngine().system_info();
    id = GetMD5::GetMD51(info.GraphicsDeviceId(), info.DeviceUniqueId(), info.GraphicsVendorId());
  }
  physicalAddress = id;
  settings.SetString("physicalAddress", id);
  settings.Save();
  return id;
}

std::string GameNetwork::GetFileExtension(std::string_view text) {
  return media_names::GetFileExtension(text);
}

bool GameNetwork::IsVideoFile(std::span<const std::uint8_t> header) {
  return media_names::IsVideoFile(header);
}

// These statics live as long as the process, so without this call one test would see the values
// another left behind.
void GameNetwork::ResetSharedStateForTesting() {
  ismemberPay = true;
  isLocalPay = true;
  CustomerService = 0;
  isShowShop = false;
  isShowPaidui = false;
  ShowPaiduiMsg.clear();
  deviceid.clear();
  tel.clear();
  openid.clear();
  nickname.clear();
  headimgurl.clear();
  videopath.clear();
  isDoules = 0;
  isResertSystem = false;
  isFirstLogin = true;
  isTVBOX = false;
  downloadName.clear();
  myICON.clear();
  myCustomGameTypeList.clear();
  physicalAddress.clear();
  businessid = -3;
  _activeDownloads = 0;
  _pendingDownloads.clear();
  _enqueuedFiles.clear();
  _pathCache.clear();
  androidJavaClass = false;
  androidJavaObject.reset();
  androidObjectsInitialized = false;
  // The other process-wide caches of the kiosk go with it.
  ImageDownloader::ClearMemoryCache();
  ShowUserInfo::ResetSharedStateForTesting();
}

// --- lifecycle ---

GameNetwork::GameNetwork() {
  // The list pointers are filled from the start, so reading a category before the first frame
  // finds an empty list and not a null pointer.
  for (auto& list : myGameTypeList) list = std::make_shared<GameList>();
}

void GameNetwork::OnCreate() {
  engine::Engine& engine = GetEngine();
  RegisterMethod("GetGameInfo", [this] { GetGameInfo(); });
  RegisterMethod("ClosePaidui", [this] { ClosePaidui(); });
  RegisterMethod("SendPendingNotices", [this] { SendPendingNotices(); });
  // This instance is already among those found, so more than one means another exists. The extra
  // one leaves before it subscribes to anything, and OnDestroyed relies on an id of 0 to know
  // that.
  if (engine.FindComponents<GameNetwork>().size() > 1) {
    engine.Destroy(GetGameObject());
    return;
  }
  CrashHandler::EnsureOn(*GetGameObject());
  engine.KeepAcrossLoads(GetGameObject());
  // A picture whose memory copy the picture cache dropped leaves the dictionary too, so its
  // pixels are freed; the carousel asks for it again and it comes back from its disk copy.
  memory_dropped_id_ = ImageDownloader::OnMemoryDropped.Subscribe(
      [](const std::string& url) { ForgetPicture(url); });
  businessid = GetBusinessid();
  engine.SetTargetFrameRate(30);
  engine.App().SetRunInBackground(true);
}

void GameNetwork::OnFirstFrame() {
  endTime = 0;
  for (auto& list : myGameTypeList) {
    list = std::make_shared<GameList>();
    list->reserve(10);
  }
  _downloadingVideos.clear();
  _downloadedVideos.clear();
  _enqueuedFiles.clear();
  _pathCache.clear();
  _pathCache.reserve(50);
  // Called by name, which works because OnCreate registered the method under that name.
  Invoke("GetGameInfo", 0.5);
}

void GameNetwork::ForgetPicture(const std::string& url) {
  // Guards myICON while entries are removed.
  std::lock_guard<std::recursive_mutex> lock(myICONLock);
  // The cache maps names to addresses, so the address has to be searched for. Several names may
  // share one address, which is why the loop does not stop at the first hit.
  for (const auto& [name, picture_url] : _pathCache) {
    if (picture_url == url) myICON.erase(name);
  }
}

void GameNetwork::OnDestroyed() {
  if (memory_dropped_id_ != 0) ImageDownloader::OnMemoryDropped.Unsubscribe(memory_dropped_id_);
  CleanupAndroidJavaObjects();
  _pendingDownloads.clear();
  _enqueuedFiles.clear();
  _pathCache.clear();
  _downloadingVideos.clear();
  _downloadedVideos.clear();
}

std::string GameNetwork::DescribeFields() const {
  return "games=" + std::to_string(myGameType.size()) +
         " categories=" + std::to_string(myCustomGameTypeList.size()) +
         " failures=" + std::to_string(ReStartApp) + " deviceid=" + deviceid;
}

// The result points into myGameType. CheckList clears and refills that vector, so the pointer must
// not be kept across frames; it is null when no game has the id.
const GameTypeList* GameNetwork::GetGameTypeList(const std::string& index) const {
  for (const auto& game : myGameType) {
    if (game.index == index) return &game;
  }
  return nullptr;
}

// --- catalogue ---

void GameNetwork::GetGameInfo() {
  try {
    // Being offline is not counted as a failure: the check is repeated after five seconds and
    // ReStartApp stays as it is.
    if (!GetEngine().reachability().IsReachable()) {
      Invoke("GetGameInfo", 5);
      return;
    }
    // Built once and then reused, so retries ask the same address even if serverUrl changes later.
    if (cachedGameInfoUri.empty()) {
      cachedGameInfoUri = backend_api::GameInfoUrl(serverUrl, GetMacAddress());
      engine::Log::Info("serverUrl = " + cachedGameInfoUri);
    }
    SendBackendRequest(*this, backend_api::BackendRequest::GameInfo, cachedGameInfoUri,
                       [this](engine::HttpRequestState state, std::string body) {
                         // A finished request with a blank body counts as a failure, just like one
                         // that did not finish.
                         if (state == engine::HttpRequestState::kFinished &&
                             !engine::IsBlank(body)) {
                           ProcessGameInfo(std::move(body));
                         } else {
                           ReGetGameInfo();
                         }
                       });
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("GetGameInfo Exception = ") + e.what());
    ReGetGameInfo();
  }
}

void GameNetwork::ReGetGameInfo() {
  // The test uses the count before the increment. Counting from 0 with a maximum of 3, the first
  // four failures schedule a retry and the fifth calls OnRestartApp.
  const int before = ReStartApp++;
  if (before <= MAX_RETRY_COUNT) {
    // One catalogue chain; the retry waits, so a failing backend is not asked in a loop.
    if (!IsInvoking("GetGameInfo")) Invoke("GetGameInfo", catalogue_wait_.Next());
  } else {
    OnRestartApp();
  }
}

void GameNetwork::ProcessGameInfo(std::string text) {
  try {
    // A cheap test before the parse: a text lacking either mark, such as "[]" or an error page,
    // goes straight to a retry.
    if (text.empty() || text.find("[{") == std::string::npos ||
        text.find("}]") == std::string::npos) {
      ReGetGameInfo();
      return;
    }
    myVideoPath.clear();
    // A catalogue of a few thousand games takes tens of milliseconds to parse: that happens
    // on a worker, and the handling goes on here in a later frame.
    auto parse = [text = std::move(text)] {
      auto parsed = std::make_shared<ParsedCatalogue>();
      try {
        parsed->array = engine::ParseJson(text);
        CountCategories(parsed->array, parsed->category_sizes);
      } catch (const std::exception& e) {
        // The error travels back as text, because the worker has nobody to catch it;
        // OnCatalogueParsed throws it again on the main thread.
        parsed->error = e.what();
      }
      return parsed;
    };
    // The reply gets the component as an argument and captures no pointer to it.
    auto handle = [](GameNetwork& self, std::shared_ptr<ParsedCatalogue> parsed) {
      self.OnCatalogueParsed(parsed);
    };
    engine::PostToWorkerAndReply(*this, std::move(parse), std::move(handle));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ProcessGameInfo error: ") + e.what());
    ReGetGameInfo();
  }
}

void GameNetwork::OnCatalogueParsed(const std::shared_ptr<ParsedCatalogue>& parsed) {
  try {
    // Throwing here brings parse errors and a wrong JSON type to the same catch block, which logs
    // and schedules a retry.
    if (!parsed->error.empty()) throw std::runtime_error(parsed->error);
    // Shared and constant from here on, since CheckList still reads it several frames after this
    // method has returned.
    auto array = std::make_shared<const nlohmann::json>(std::move(parsed->array));
    // Any other JSON value is a malformed catalogue, logged as the parse errors are.
    if (!array->is_array()) throw std::runtime_error(std::string("catalogue is a JSON ") + array->type_name() + ", not an array");
    if (array->empty()) {
      ReGetGameInfo();
      return;
    }
    // A build still running from an earlier answer would add its games to this one's.
    StopRoutine("CheckList");
    (void)StartRoutine(CheckList(array, parsed->category_sizes), "CheckList");
    ProcessMediaResources(array);

    const nlohmann::json& first = engine::JsonElement(*array, 0);
    // The values that apply to the whole device are read from the first game's entry. A videopath
    // holding nothing but blanks trims to empty and so turns the notice off.
    ShowPaiduiMsg = engine::Trim(engine::JsonText(first, "videopath"));
    isShowPaidui = !ShowPaiduiMsg.empty();
    deviceid = engine::JsonText(first, "deviceId");
    tel = engine::JsonText(first, "tel");
    (void)engine::JsonText(first, "appid");
    (void)engine::JsonText(first, "process");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ProcessGameInfo error: ") + e.what());
    ReGetGameInfo();
  }
}

// The parameters are taken by value because the routine outlives the call that starts it;
// references would dangle after the first wait.
engine::Routine GameNetwork::CheckList(std::shared_ptr<const nlohmann::json> array,
                                       std::array<size_t, kCategoryCount> category_sizes) {
  if (array == nullptr || array->empty()) co_return;
  myCustomGameTypeList.clear();
  myGameType.clear();
  // Cleared in place, so whoever shares one of these lists sees the new games appear in it.
  for (auto& list : myGameTypeList) list->clear();
  std::set<std::string> processed;

  const size_t count = array->size();
  // At most this many games are added, so the vector does not move its elements during the build.
  myGameType.reserve(count);
  // A list that grew on the way would move all its games in one frame now and then.
  for (int t = 0; t < kCategoryCount; ++t) myGameTypeList[t]->reserve(category_sizes[t]);
  for (size_t batch_start = 0; batch_start < count; batch_start += kBatchSize) {
    const size_t batch_end = std::min(count, batch_start + kBatchSize);
    for (size_t i = batch_start; i < batch_end; ++i) {
      const nlohmann::json& item = (*array)[i];
      std::string id = engine::JsonText(item, "id");
      // The first entry with an id wins; later ones with the same id are skipped.
      if (processed.count(id) != 0) continue;
      GameTypeList game;
      game.index = std::move(id);
      game.path = engine::JsonText(item, "path");
      game.gamevideo = engine::JsonText(item, "gamevideo");
      game.name = engine::JsonText(item, "name");
      game.bigpic = engine::JsonText(item, "bigpic");
      game.doubles = engine::JsonText(item, "doubles");
      game.smallpic = engine::JsonText(item, "smallpic");
      game.tenantId = engine::JsonText(item, "tenantId");
      game.tenantSecret = engine::JsonText(item, "tenantSecret");
      game.gameId = engine::JsonText(item, "gameId");
      game.cloudChannel = engine::JsonText(item, "cloudChannel");
      game.initialRes = engine::JsonText(item, "initialRes");
      game.resolution = engine::JsonText(item, "resolution");
      game.startType = engine::JsonText(item, "starttype");
      game.smallgamevideo = engine::JsonText(item, "smallgamevideo");
      // Must read game.index, as id was moved from above.
      processed.insert(game.index);
      // The text is split once for all the categories.
      const CategoryParts categories = SplitCategories(game.doubles);
      for (int t = 0; t < kCategoryCount; ++t) {
        // Each matching category gets its own copy: a game in "1:3" is stored in both lists and in
        // myGameType. The move below must therefore come last.
        if (InCategory(categories, t)) myGameTypeList[t]->push_back(game);
      }
      myGameType.push_back(std::move(game));
    }
    // Lets a frame pass after each batch, the last one included, so the custom lists are linked
    // one frame after the last game is added.
    co_await engine::NextFrame();
  }
  for (int key = 0; key < kCategoryCount; ++key) {
    // Links the same list object, not a copy. The map was emptied at the start, so an entry found
    // here was added while the batches ran, and it is kept.
    if (myCustomGameTypeList.count(key) == 0) myCustomGameTypeList[key] = myGameTypeList[key];
  }
  // Freeing the parsed answer costs as much as a few batches, and the set of thousands of ids
  // most of a frame: a worker does both.
  GetEngine().PostToWorker(
      [done = std::move(array), ids = std::make_shared<std::set<std::string>>(std::move(processed))]() mutable {
        // Drops only this reference; the parsed answer is freed here if no one else still holds
        // it.
        done.reset();
        ids.reset();
      });
}

}  // namespace kiosk
