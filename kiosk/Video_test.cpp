#include "kiosk/Video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/file_io.h"
#include "engine/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/png_writer.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "engine/media/video_player.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/MediaNames.h"

namespace kiosk {
namespace {

namespace fs = std::filesystem;
using engine::testing::ReadFile;
using engine::testing::WriteFile;
using engine::LogType;
using engine::testing::FakeResponse;
using engine::testing::LogCapture;

constexpr const char* kServer = "https://backend.test/";
// Has to begin with kServer, since Start makes that the backend address. PlaylistRequests counts
// by this prefix, so a change of path here affects every count of playlist requests.
constexpr const char* kPlaylistPrefix = "https://backend.test/api-business/wx/queryvideo?deviceid=";
// Goes into physicalAddress and ends the playlist URL, although the query parameter is called
// deviceid. GameNetwork::deviceid is a different value, "17", which shows up in the number line on
// screen.
constexpr const char* kDeviceId = "kiosk-test-id";
constexpr const char* kBackground = "https://cdn.test/ads/background.png";

std::string Fixture(const char* name) { return ReadFile(fs::path(KIOSK_ENGINE_FIXTURES) / name); }

std::string VideoUrl(int entry) { return "https://cdn.test/ads/clip" + std::to_string(entry) + ".mp4"; }

// Gives every entry the same adpath. A test that needs different pictures per entry has to parse
// the result and change it, as BackgroundPictureOfTheLastEntryReplacesTheScenesOne does.
std::string PlaylistJson(const std::vector<std::string>& videos, const std::string& adpath = kBackground) {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& video : videos) list.push_back({{"videopath", video}, {"adpath", adpath}});
  return list.dump();
}

std::vector<std::string> Entries(int count) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) urls.push_back(VideoUrl(i));
  return urls;
}

// The attract scene "Main" with its widgets, and an empty "browse" to be led on to.
class VideoTest : public ::testing::Test {
 protected:
  // One file on the fake media host. The delay is in seconds of engine time and holds back each
  // answer, so a HEAD followed by a GET waits twice: a delay of 2.0 means about 4 s for the pair.
  struct Media {
    std::string bytes;
    double delay = 0;
  };

  void SetUp() override { Start(); }
  void TearDown() override {
    // The engine goes first, so its components are gone before the shared state they read is
    // reset, and the responder that captured this fixture goes with it.
    test_engine_.reset();
    GameNetwork::ResetSharedStateForTesting();
  }

  // Runs once from SetUp and again for each case of the table-driven tests, which gives every case
  // a new engine and transport. The widget pointers from an earlier scene dangle afterwards until
  // BuildMain fills them again.
  void Start(std::optional<uint32_t> seed = std::nullopt) {
    test_engine_.reset();
    GameNetwork::ResetSharedStateForTesting();
    GameNetwork::serverUrl = kServer;
    GameNetwork::deviceid = "17";
    GameNetwork::physicalAddress = kDeviceId;
    engine::EngineOptions options;
    options.random_seed = seed;
    test_engine_ = std::make_unique<engine::testing::TestEngine>(options);
    engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
    media_.clear();
    // The background picture is served unless a test says otherwise.
    const fs::path png = test_engine_->DataFolder() / "made.png";
    engine::testing::WritePng(png, engine::testing::NoisyTexture(8, 4, 7));
    media_[kBackground] = Media{ReadFile(png)};
    // The file was just a means of getting PNG bytes. Removing it keeps the data folder free of
    // anything a test did not put there.
    fs::remove(png);
    // A media host: HEAD gives the length, GET the whole file.
    net().RespondWith([this](const engine::TransportRequest& request) -> std::optional<FakeResponse> {
      auto it = media_.find(request.url);
      // A URL that is not in media_ gets no answer from this host. FailedDownloadLeadsToBrowse
      // relies on this by never adding its clip.
      if (it == media_.end()) return std::nullopt;
      FakeResponse answer = FakeResponse::Ok(
          request.method == engine::HttpMethod::kHead ? std::string() : it->second.bytes);
      // The length comes from the stored bytes because a HEAD answer has an empty body, whose own
      // size would be 0.
      answer.WithHeader("Content-Length", std::to_string(it->second.bytes.size()));
      answer.After(it->second.delay);
      return answer;
    });
    // Registering builds nothing yet. BuildMain runs when the scene is loaded, so the widget
    // pointers are null or stale until then.
    engine().RegisterScene("Main", 1, [this](engine::Engine& e) { BuildMain(e); });
    engine().RegisterScene("browse", 2, [](engine::Engine& e) { e.CreateObject("Carousel"); });
  }

  // The batch stays open to the end of the function, so all the public fields of Video are
  // assigned before it closes. Background starts inactive and without a sprite, which lets a test
  // see that Video switched it on and filled it.
  void BuildMain(engine::Engine& e) {
    engine::Engine::CreationBatch batch(e);
    player_ = e.CreateObject("Player")->AddComponent<engine::VideoPlayer>();
    engine::GameObject* backgroundObject = e.CreateObject("Background");
    backgroundObject->SetActive(false);
    background_ = backgroundObject->AddComponent<engine::ui::Image>();
    text_ = e.CreateObject("DeviceText")->AddComponent<engine::ui::Text>();
    loading_ = e.CreateObject("LoadVideoInfo");
    video_object_ = e.CreateObject("Video");
    video_ = video_object_->AddComponent<Video>();
    video_->_mediaPlayer = player_;
    video_->background = background_;
    video_->deviceidText = text_;
    video_->LoadVideoInfo = loading_;
  }

  // Serves the playlist answer, then opens the attract scene.
  void OpenMain(const std::string& answer) {
    // Registered before the load because Video sends the request by itself once the scene is open.
    net().Respond(kPlaylistPrefix + std::string(kDeviceId), FakeResponse::Ok(answer));
    engine().LoadSceneNow("Main");
  }

  engine::Engine& engine() { return **test_engine_; }
  engine::testing::FakeTransport& net() { return test_engine_->fake_transport(); }
  // Works out the name without looking at the disk, so it serves both for planting a file and for
  // checking that one is absent.
  fs::path CachedPath(const std::string& url) const {
    return test_engine_->DataFolder() / media_names::VideoCacheFileName(url);
  }
  fs::path PutInCache(const std::string& url, const std::string& bytes) {
    WriteFile(CachedPath(url), bytes);
    return CachedPath(url);
  }
  // All entries get identical bytes and differ in file name alone, which is why the tests tell
  // clips apart by name and never by content.
  void CacheGoodClips(int count) {
    for (int i = 0; i < count; ++i) PutInCache(VideoUrl(i), Fixture("clip_3s.mp4"));
  }
  size_t PlaylistRequests() const { return test_engine_->fake_transport().RequestsTo(kPlaylistPrefix).size(); }
  // Entry numbers of the videos started, in order, read from the playback log.
  std::vector<int> PlayedEntries(const LogCapture& log) const {
    const std::string prefix = "[Performance] Video playback started: ";
    std::vector<int> entries;
    for (const auto& entry : log.Entries()) {
      // rfind with position 0 looks for the prefix at the very start, so a line that merely
      // contains the text further on is passed over.
      if (entry.kind != LogType::kInfo || entry.text.rfind(prefix, 0) != 0) continue;
      const std::string file = entry.text.substr(prefix.size());
      // A started file that matches none of the entries 0 to 9 is reported as -1 instead of being
      // dropped, so an unexpected clip upsets the checks on the order. A playlist longer than ten
      // entries would need a larger loop.
      int found = -1;
      for (int i = 0; i < 10; ++i) {
        if (file == media_names::VideoCacheFileName(VideoUrl(i))) found = i;
      }
      entries.push_back(found);
    }
    return entries;
  }
  std::string PlayingFile() const { return fs::path(player_->CurrentPath()).filename().string(); }

  std::unique_ptr<engine::testing::TestEngine> test_engine_;
  // Looked up when a request arrives, not copied at Start, so a test may add files up to the
  // moment they are asked for.
  std::map<std::string, Media> media_;
  // This and the pointers below belong to the engine's scene. They must not be used after Start
  // has run again or after their object was destroyed.
  engine::VideoPlayer* player_ = nullptr;
  engine::ui::Image* background_ = nullptr;
  engine::ui::Text* text_ = nullptr;
  engine::GameObject* loading_ = nullptr;
  engine::GameObject* video_object_ = nullptr;
  Video* video_ = nullptr;
};

TEST_F(VideoTest, PlaylistStartsAfterEntryZeroAndWraps) {
  struct Case {
    int count;
    std::set<int> starts;
  };
  // One entry can only start with itself. With more, entry 0 is never first: three entries may
  // start at 1 or 2.
  const Case cases[] = {{1, {0}}, {2, {1}}, {3, {1, 2}}};
  for (const Case& c : cases) {
    std::set<int> seen;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE("count " + std::to_string(c.count) + ", seed " + std::to_string(seed));
      Start(seed);
      CacheGoodClips(c.count);
      LogCapture log;
      OpenMain(PlaylistJson(Entries(c.count)));
      // 16 s in all, which leaves 0.2 s per clip for the change to the next one.
      engine().Advance(3.2 * 5);  // five 3-second clips

      const std::vector<int> played = PlayedEntries(log);
      // An assertion that stops the test, because played[0] is read straight after it.
      ASSERT_GE(played.size(), 5u);
      EXPECT_TRUE(c.starts.count(played[0]));
      seen.insert(played[0]);
      // Only the start is random, the order is not. With three entries and a start at 2 the log
      // reads 2, 0, 1, 2, 0.
      for (size_t i = 1; i < played.size(); ++i) EXPECT_EQ(played[i], (played[i - 1] + 1) % c.count);
      EXPECT_EQ(log.Count(LogType::kError), 0u);
      EXPECT_TRUE(net().RequestsTo("https://cdn.test/ads/clip").empty()) << "cached copies play directly";
    }
    // Equality works both ways: no start outside the set occurred, and twelve seeds were enough to
    // see each allowed one.
    EXPECT_EQ(seen, c.starts) << "count " << c.count;
  }
}

TEST_F(VideoTest, BrokenCachedFileIsDeletedAndSkippedAfterOneSecond) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const std::string clip = Fixture("clip_1s.mp4");
  // The limit is 10240 bytes. The first case is one byte short of it, the second meets it exactly
  // and so gets past the size check to fail on opening, and the empty file is reported as an
  // invalid path.
  const Case cases[] = {
      {"too small", std::string(Video::kMinVideoBytes - 1, 'x'),
       "[Error] Video file is too small (10239 bytes), possibly corrupted: "},
      {"not a video", std::string(Video::kMinVideoBytes, 'x'), "[Error] Failed to open video: "},
      {"empty", std::string(), "[Error] Invalid video path: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // Two entries always start with entry 1: the broken one.
    PutInCache(VideoUrl(0), Fixture("clip_3s.mp4"));
    const fs::path broken = PutInCache(VideoUrl(1), c.bytes);
    LogCapture log;
    OpenMain(PlaylistJson(Entries(2)));
    // Stops inside the one-second wait before the skip, so nothing is playing yet. The later step
    // of 1.0 s brings the time to 1.5 s, when entry (1 + 1) % 2 = 0 should run.
    engine().Advance(0.5);

    EXPECT_EQ(log.Count(LogType::kError, c.error + broken.string()), 1u);
    EXPECT_EQ(fs::exists(broken), c.bytes.empty()) << "an unreadable file is kept, a broken one deleted";
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_FALSE(log.Contains(LogType::kError, "Media player error")) << "a failed open is handled once";

    engine().Advance(1.0);
    EXPECT_TRUE(player_->IsPlaying());
    EXPECT_EQ(PlayingFile(), CachedPath(VideoUrl(0)).filename().string());
  }
}

TEST_F(VideoTest, ChangingVideoHoldsNoFrameAndOpensOnceTheCloseSettles) {
  CacheGoodClips(2);
  OpenMain(PlaylistJson(Entries(2)));  // two entries start with entry 1
  engine().Advance(0.5);
  ASSERT_TRUE(player_->IsPlaying());
  engine::Clock& clock = engine().clock();
  LogCapture log;

  const double closed_at = clock.Now();
  video_->PlayMp4();  // entry 0, asked while entry 1 plays
  EXPECT_EQ(clock.Now(), closed_at) << "the close must not hold the frame";
  EXPECT_FALSE(player_->IsOpen());
  engine().RunFrames(1);
  // A newer step while the open waits: it wins, and still waits for the close to settle.
  video_->PlayMp4();
  EXPECT_FALSE(player_->IsOpen());

  double opened_at = -1;
  for (int frame = 0; frame < 10 && opened_at < 0; ++frame) {
    const double frame_start = clock.Now();
    engine().RunFrames(1);
    EXPECT_NEAR(clock.Now() - frame_start, 1.0 / 30, 1e-9) << "frame " << frame << " was held";
    if (player_->IsOpen()) opened_at = clock.Now();
  }
  ASSERT_GE(opened_at, 0) << "the next video was never opened";
  EXPECT_GE(opened_at - closed_at, 0.05 - 1e-9);
  EXPECT_LT(opened_at - closed_at, 0.05 + 1.0 / 30 + 1e-9);
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_EQ(PlayedEntries(log), std::vector<int>{1}) << "only the newest step opens";
  EXPECT_EQ(log.Count(LogType::kInfo, "[Performance] Video play took "), 1u);
}

TEST_F(VideoTest, FileOfExactlyTheMinimumSizeIsPlayed) {
  std::string padded = Fixture("clip_1s.mp4");
  // resize would cut a larger fixture short and damage the clip instead of padding it.
  ASSERT_LT(padded.size(), static_cast<size_t>(Video::kMinVideoBytes));
  padded.resize(Video::kMinVideoBytes, '\0');
  const fs::path cached = PutInCache(VideoUrl(0), padded);
  LogCapture log;
  OpenMain(PlaylistJson(Entries(1)));
  engine().Advance(0.2);

  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_TRUE(fs::exists(cached));
  EXPECT_FALSE(log.Contains(LogType::kError, "too small"));
}

TEST_F(VideoTest, TmPngBackgroundLeadsToBrowseUnlessAfterASession) {
  struct Case {
    const char* adpath;
    bool afterSession;
    bool browse;
  };
  const Case cases[] = {
      {"https://cdn.test/ads/tm.png", false, true},
      {"https://cdn.test/ads/tm.png", true, false},
      {"tm.png", false, false},  // only a match after the first character counts
      {"https://cdn.test/ads/bg.png", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.adpath) + (c.afterSession ? " after a session" : ""));
    Start();
    CacheGoodClips(1);
    // Has to follow Start, which resets the shared state.
    GameNetwork::isResertSystem = c.afterSession;
    OpenMain(PlaylistJson(Entries(1), c.adpath));
    engine().Advance(0.5);

    EXPECT_EQ(engine().ActiveSceneName(), c.browse ? "browse" : "Main");
    if (c.browse) {
      // The clip is already in the cache, so a second request could only be the picture or a
      // needless download.
      EXPECT_EQ(net().Requests().size(), 1u) << "nothing but the playlist is fetched";
    } else {
      // None of these pictures is on the media host, so this also shows that the video does not
      // depend on the picture arriving.
      EXPECT_TRUE(player_->IsPlaying());
    }
  }
}

TEST_F(VideoTest, BackgroundPictureOfTheLastEntryReplacesTheScenesOne) {
  CacheGoodClips(2);
  nlohmann::json list = nlohmann::json::parse(PlaylistJson(Entries(2), "https://cdn.test/ads/first.png"));
  // Only the last entry names a picture that the host serves. A sprite therefore proves that the
  // last address was used, and the request check below proves that the first was not even tried.
  list[1]["adpath"] = kBackground;
  OpenMain(list.dump());
  // Checked before any time passes; BuildMain had left the object inactive.
  EXPECT_TRUE(background_->GetGameObject()->ActiveSelf()) << "switched on at creation";
  engine().Advance(1);

  ASSERT_NE(background_->sprite, nullptr);
  EXPECT_TRUE(net().RequestsTo("https://cdn.test/ads/first.png").empty());
}

TEST_F(VideoTest, NoPlaylistRequestWithoutABackendNumber) {
  // The padded " 0 " counts as zero for the request, yet the number line shows it with its spaces.
  for (const char* number : {"0", " 0 ", ""}) {
    SCOPED_TRACE(std::string("number \"") + number + "\"");
    Start();
    GameNetwork::deviceid = number;
    OpenMain(PlaylistJson(Entries(1)));
    // Long enough to cover several of the five-second rounds that an offline kiosk goes through,
    // so a late request would be noticed too.
    engine().Advance(20);

    EXPECT_EQ(PlaylistRequests(), 0u);
    EXPECT_TRUE(background_->GetGameObject()->ActiveSelf());
    EXPECT_EQ(text_->text, "编号：" + std::string(number) + "-" + std::to_string(GameNetwork::GetBusinessid()));
  }
}

TEST_F(VideoTest, NumberLineNamesTheServicePhoneWhenThereIsOne) {
  GameNetwork::tel = "400-800";
  // A blank answer starts no video, which leaves the number line as the one thing under test.
  OpenMain("");
  engine().Advance(0.1);
  EXPECT_EQ(text_->text, "编号：17-" + std::to_string(GameNetwork::GetBusinessid()) + "   (客服电话：400-800)");

  Start();
  // A phone number of nothing but spaces counts as none, so the bracketed part is left out.
  GameNetwork::tel = "  ";
  OpenMain("");
  engine().Advance(0.1);
  EXPECT_EQ(text_->text, "编号：17-" + std::to_string(GameNetwork::GetBusinessid()));
}

TEST_F(VideoTest, OfflineRequestIsRetriedEveryFiveSeconds) {
  CacheGoodClips(1);
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  OpenMain(PlaylistJson(Entries(1)));
  engine().Advance(12);
  EXPECT_EQ(PlaylistRequests(), 0u);

  engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
  // 12 + 2.9 = 14.9 s, just before that check: coming back online does not itself send the
  // request. The next 0.3 s reaches 15.2 s and lets it through.
  engine().Advance(2.9);  // the third check falls at 15 s
  EXPECT_EQ(PlaylistRequests(), 0u);
  engine().Advance(0.3);
  EXPECT_EQ(PlaylistRequests(), 1u);
  engine().Advance(0.5);
  EXPECT_TRUE(player_->IsPlaying());
}

TEST_F(VideoTest, AnswersThatStartNothing) {
  struct Case {
    const char* name;
    std::string body;
    size_t playlist;
  };
  // The deeply nested body has a little over 200,000 characters, well under the 1 MiB bound, so
  // its size is not what makes it unusable. The last case leaves two addresses in the list and
  // still starts nothing, so a filled list alone does not mean playback.
  const Case cases[] = {
      {"blank", "  ", 0},
      {"not JSON", "<html>busy</html>", 0},
      {"not a list", R"({"videopath":"x"})", 0},
      {"nested far too deep", "[{\"videopath\":" + std::string(100000, '[') + std::string(100000, ']') +
                                  ",\"adpath\":\"p\"}]", 0},
      {"element without adpath", R"([{"videopath":"a","adpath":"p"},{"videopath":"b"},{"videopath":"c","adpath":"p"}])", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    OpenMain(c.body);
    engine().Advance(10);
    // An unusable body ends the asking, unlike the empty list "[]", which is asked for again in
    // the next test.
    EXPECT_EQ(PlaylistRequests(), 1u) << "no retry";
    EXPECT_EQ(video_->pathvideoList.size(), c.playlist);
    EXPECT_FALSE(player_->IsOpen());
    EXPECT_EQ(net().Requests().size(), 1u) << "nothing downloaded";
  }
}

TEST_F(VideoTest, EmptyOrUnfinishedPlaylistIsAskedAgainAfterGrowingWaits) {
  struct Case {
    const char* name;
    FakeResponse answer;
  };
  // The 500 answer carries a valid empty list, and the last case repeats an entry of roughly 94
  // characters 20,000 times, about 1.9 million bytes, so that the size alone rules it out.
  const Case cases[] = {
      {"empty list", FakeResponse::Ok("[]")},
      {"unfinished", FakeResponse::Error(engine::TransportOutcome::kConnectionError, "reset").After(0.5)},
      {"finished error page", FakeResponse::Status(500, "[]")},
      {"over the 1 MiB bound", FakeResponse::Ok(PlaylistJson(std::vector<std::string>(20000, VideoUrl(0))))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    LogCapture log;
    net().Respond(kPlaylistPrefix + std::string(kDeviceId), c.answer);
    engine().LoadSceneNow("Main");
    engine().Advance(120);
    const auto sent = net().RequestsTo(kPlaylistPrefix);
    // 1, 2, 4, 8, 16, 32, 60 s apart: eight requests in two minutes, not thousands.
    ASSERT_GE(sent.size(), 6u);
    EXPECT_LE(sent.size(), 8u);
    // Checks the first three gaps against 1 << (i - 1), that is 1, 2 and 4 s, with 0.01 s of slack
    // for frame steps. These are lower limits, since a delayed answer lengthens the gap.
    for (size_t i = 1; i < 4; ++i) {
      EXPECT_GE(sent[i].sent_at - sent[i - 1].sent_at, double(1 << (i - 1)) - 0.01) << i;
    }
    EXPECT_FALSE(player_->IsOpen());
  }
  // The answer that gives a playlist ends the chain.
  Start();
  CacheGoodClips(1);
  // Meant for the first request alone; the lasting answer that OpenMain registers serves the
  // second. 1.2 s of engine time covers the first wait of 1 s.
  net().RespondOnce(kPlaylistPrefix + std::string(kDeviceId), FakeResponse::Ok("[]"));
  OpenMain(PlaylistJson(Entries(1)));
  engine().Advance(1.2);
  EXPECT_EQ(PlaylistRequests(), 2u);
  EXPECT_TRUE(player_->IsPlaying());
}

TEST_F(VideoTest, AddressesNamingTheKiosksOwnFilesAreSkippedAndTouchNothing) {
  const fs::path crash_log = test_engine_->DataFolder() / "crash_log.txt";
  const fs::path previous_log = test_engine_->DataFolder() / "crash_log.txt.1";
  const fs::path picture = test_engine_->DataFolder() / "pic.png";
  WriteFile(crash_log, "[entry]");
  WriteFile(previous_log, "[older entry]");
  WriteFile(picture, "png");
  OpenMain(PlaylistJson({"crash_log.txt/", "CRASH_LOG.TXT/", "crash_log.txt.1/", "pic.png/"}));
  engine().Advance(20);
  EXPECT_EQ(ReadFile(crash_log), "[entry]");
  EXPECT_EQ(ReadFile(previous_log), "[older entry]");
  EXPECT_EQ(ReadFile(picture), "png");
  EXPECT_FALSE(player_->IsOpen());
}

TEST_F(VideoTest, EmptyAddressesAreNeverFetched) {
  LogCapture log;
  OpenMain(PlaylistJson({"", " "}, ""));
  engine().Advance(30);
  for (const auto& sent : net().Requests()) {
    // rfind with position 0 gives either 0 or npos, so this demands that every request sent is a
    // playlist request. The empty adpath keeps the picture out of it as well.
    EXPECT_NE(sent.request.url.rfind(kPlaylistPrefix, 0), std::string::npos) << sent.request.url;
  }
  // Skips wait longer while they follow each other: 1 + 2 + 4 + 8 + 16 s.
  EXPECT_LE(log.Count(LogType::kError, "[Error] Invalid video path: null"), 5u);
}

TEST_F(VideoTest, AVideoThatOpensButDoesNotDecodeIsFetchedAgainAfterGrowingWaits) {
  media_[VideoUrl(0)] = Media{Fixture("clip_3s.mp4")};
  OpenMain(PlaylistJson(Entries(1)));
  int errors = 0;
  for (int i = 0; i < 600; ++i) {
    engine().Advance(0.1);
    if (player_->IsPlaying()) {
      // The error makes Video delete the cached file, so each new attempt has to download it
      // again, and the downloads can be counted to measure the waits.
      player_->RaiseErrorForTesting(static_cast<int>(engine::VideoError::kDecodeFailed));
      ++errors;
    }
  }
  // 60 s of a video that fails at once: fetched at 0, 1, 3, 7, 15, 31 s, not every second.
  size_t fetches = 0;
  for (const auto& sent : net().Requests()) {
    // HEAD requests are left out, since they would count one download twice.
    if (sent.request.url == VideoUrl(0) && sent.request.method == engine::HttpMethod::kGet) ++fetches;
  }
  // Guards the limit below, which would also hold if the video had failed once and never been
  // tried again.
  EXPECT_GE(errors, 4);
  EXPECT_LE(fetches, 7u);
}

TEST_F(VideoTest, UnusableBackendAddressLeadsToBrowseAndIsRetried) {
  GameNetwork::serverUrl = "backend without scheme/";
  LogCapture log;
  engine().LoadSceneNow("Main");
  // Already logged when LoadSceneNow returns, before any engine time has passed.
  EXPECT_TRUE(log.Contains(LogType::kError, "Error in GetQueryVideo: Invalid URL."));
  engine().Advance(0.1);
  EXPECT_EQ(engine().ActiveSceneName(), "browse");
  EXPECT_TRUE(net().Requests().empty());
}

TEST_F(VideoTest, MissingVideoIsDownloadedWhileTheIndicatorShows) {
  // Upper-case extension: the lookup name misses the cache's lower-case copy, so the step asks
  // the download cache, which answers from that copy without the network.
  const std::string upper = "https://cdn.test/ads/Clip.MP4";
  PutInCache(upper, Fixture("clip_3s.mp4"));
  const std::string remote = VideoUrl(1);
  media_[remote] = Media{Fixture("clip_3s.mp4"), 0.5};
  OpenMain(PlaylistJson({upper, remote}));  // starts with entry 1: the remote one
  // Still inside the 0.5 s that the host holds back its first answer, so the download cannot have
  // finished.
  engine().Advance(0.3);
  EXPECT_TRUE(loading_->ActiveSelf());
  EXPECT_FALSE(player_->IsOpen());

  engine().Advance(1.5);
  EXPECT_FALSE(loading_->ActiveSelf());
  EXPECT_TRUE(fs::exists(CachedPath(remote)));
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_EQ(PlayingFile(), CachedPath(remote).filename().string());

  // Forgets the requests of the first download, so the check at the end covers just the step to
  // the cached clip.
  net().ClearLog();
  engine().Advance(3);
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_EQ(PlayingFile(), CachedPath(upper).filename().string());
  // The capital C matters: the prefix does not match the lower-case clip1.mp4 fetched earlier.
  EXPECT_TRUE(net().RequestsTo("https://cdn.test/ads/Clip").empty());
}

TEST_F(VideoTest, FailedDownloadLeadsToBrowse) {
  LogCapture log;
  OpenMain(PlaylistJson(Entries(1)));  // nobody serves the video
  engine().Advance(60);

  EXPECT_TRUE(log.Contains(LogType::kError, "Failed to download video: " + VideoUrl(0)));
  EXPECT_EQ(engine().ActiveSceneName(), "browse");
}

TEST_F(VideoTest, PlayerErrorDeletesTheFileAndPlaysEntryZeroThenGoesOn) {
  CacheGoodClips(5);
  LogCapture log;
  OpenMain(PlaylistJson(Entries(5)));
  const std::string entry2 = CachedPath(VideoUrl(2)).filename().string();
  // The start is random among entries 1 to 4, so the test waits for entry 2 to come round. The
  // longest way is 3, 4, 0, 1, 2, about 12 s, and the loop allows 30 s.
  for (int i = 0; i < 60 && PlayingFile() != entry2; ++i) engine().Advance(0.5);
  ASSERT_EQ(PlayingFile(), entry2);
  log.Clear();

  player_->RaiseErrorForTesting(static_cast<int>(engine::VideoError::kDecodeFailed));
  engine().Advance(0.2);
  EXPECT_EQ(log.Count(LogType::kError, "Media player error: 3"), 1u);
  EXPECT_FALSE(fs::exists(CachedPath(VideoUrl(2))));
  engine().Advance(1.0);  // the fetch of entry 0 waits a second after an error
  EXPECT_EQ(PlayingFile(), CachedPath(VideoUrl(0)).filename().string());

  engine().Advance(3.1);
  // Entry 0 was a stand-by and does not move the place in the list: the next one is 3, which
  // follows the failed entry 2, and not 1.
  EXPECT_EQ(PlayingFile(), CachedPath(VideoUrl(3)).filename().string());
}

TEST_F(VideoTest, APlayerDestroyedFirstIsNeverTouched) {
  CacheGoodClips(2);
  OpenMain(PlaylistJson(Entries(2)));
  engine().Advance(0.2);
  // Video still holds its pointer to this player. The frame that follows lets the destruction take
  // effect, and the pause calls then reach Video with the player gone. There are no expectations
  // here; the test passes by getting to the end without a crash.
  engine().Destroy(player_->GetGameObject());
  engine().RunFrames(1);
  engine().SetPaused(true);
  engine().SetPaused(false);
  engine().Advance(5);  // the next step finds no player and skips
  // Last, so that the clean-up of Video also runs without a player.
  engine().Destroy(video_object_);
  engine().RunFrames(1);
}

TEST_F(VideoTest, AppPauseReachesThePlayer) {
  CacheGoodClips(1);
  OpenMain(PlaylistJson(Entries(1)));
  engine().Advance(0.2);
  engine().SetPaused(true);
  EXPECT_TRUE(player_->IsPaused());
  engine().SetPaused(false);
  EXPECT_TRUE(player_->IsPlaying());
}

TEST_F(VideoTest, DestroyedWhileTheAnswerIsPending) {
  media_[VideoUrl(0)] = Media{Fixture("clip_3s.mp4"), 2.0};
  // Registered by hand because OpenMain cannot delay the answer. Video is destroyed at 0.1 s, and
  // the answer falls due at 0.5 s, during the later 3 s step.
  net().Respond(kPlaylistPrefix + std::string(kDeviceId), FakeResponse::Ok(PlaylistJson(Entries(1))).After(0.5));
  engine().LoadSceneNow("Main");
  engine().Advance(0.1);
  LogCapture log;
  engine().Destroy(video_object_);
  engine().Advance(0.1);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "[Memory Optimized] Video resources released"));

  engine().Advance(3);
  EXPECT_FALSE(player_->IsOpen());
  // The player sits on its own object and outlives Video, so an error raised on it would still be
  // logged if the handler were attached.
  player_->RaiseErrorForTesting(1);
  EXPECT_FALSE(log.Contains(LogType::kError, "Media player error")) << "unsubscribed";
}

TEST_F(VideoTest, DestroyedWhileDownloading) {
  media_[VideoUrl(0)] = Media{Fixture("clip_3s.mp4"), 2.0};
  OpenMain(PlaylistJson(Entries(1)));
  engine().Advance(0.5);
  ASSERT_TRUE(loading_->ActiveSelf());
  engine().Destroy(video_object_);
  // HEAD and GET each take 2 s, so the download ends about 4 s after it began, within this step
  // and well after its requester is gone.
  engine().Advance(6);
  EXPECT_FALSE(player_->IsOpen()) << "the finished download reaches nobody";
  EXPECT_TRUE(fs::exists(CachedPath(VideoUrl(0)))) << "the cache still keeps it";
}

}  // namespace
}  // namespace kiosk
