// The catalogue's media: pictures by at most eight workers, previews in batches of four, and
// the session poll after the short previews.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "engine/media/image_codec.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/log_capture.h"
#include "engine/media/texture.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/MediaNames.h"
#include "kiosk/testing/session_fixture.h"

namespace kiosk {
namespace {

using engine::testing::FakeResponse;

constexpr const char* kContent = "https://content.test/";

std::string PngBody() { return engine::testing::SolidPngText(2, 2); }

// Decoded size of PngBody's picture.
size_t PngPixels() { return 2 * 2 * 4; }

// A tiny body that passes the video header test.
std::string VideoBody() {
  std::string body("\0\0\0\x18" "ftypmp42", 12);
  body.resize(64, 'v');
  return body;
}

class MediaQueueTest : public testing::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    GameNetwork::quorinServerUrl = kContent;
    net().RespondWith([this](const engine::TransportRequest& r) -> std::optional<FakeResponse> {
      if (r.url.find("ad/androidGameForImage/") != std::string::npos) {
        if (r.method == engine::HttpMethod::kGet) ++picture_requests;
        return FakeResponse::Ok(PngBody()).After(picture_delay);
      }
      if (r.url.find("https://media.test/") == 0) {
        if (r.method == engine::HttpMethod::kHead) {
          return FakeResponse::Ok().WithHeader("Content-Length", std::to_string(VideoBody().size()));
        }
        video_gets.push_back(r.url);
        return FakeResponse::Status(206, VideoBody())
            .WithHeader("Content-Range", "bytes 0-63/64")
            .After(video_delay);
      }
      return std::nullopt;
    });
  }
  size_t Polls() { return Sent("api-business/wx/gameuserinfo").size(); }
  void Cache(const std::string& url) {
    std::ofstream(test_engine_.DataFolder() / media_names::CacheFileName(url)) << VideoBody();
  }
  // Serves a catalogue whose videos are as given, and waits for it to be handled.
  void Serve(nlohmann::json catalogue) {
    catalogue_answer = FakeResponse::Ok(catalogue.dump());
    network->CancelInvoke("GetGameInfo");  // one catalogue answer only
    network->CallMethod("GetGameInfo");
    // The answer, its parse on the worker, the queuing (fifty games a frame), then the start
    // of the downloads a frame later.
    engine().RunFrames(4);
  }

  int picture_requests = 0;
  double picture_delay = 1.0;
  double video_delay = 1.0;
  std::vector<std::string> video_gets;
};

TEST_F(MediaQueueTest, TwentyPicturesWithEightInFlight) {
  for (int i = 0; i < 20; ++i) network->LoadRemoteImage(fmt::format("p{}.png", i));
  network->LoadRemoteImage("p0.png");  // already queued: not again
  network->LoadRemoteImage("");
  EXPECT_EQ(GameNetwork::_activeDownloads, 8);
  EXPECT_EQ(GameNetwork::_pendingDownloads.size(), 12u);
  EXPECT_EQ(picture_requests, 8);
  EXPECT_EQ(GameNetwork::downloadName, "验证数据完整性，请稍后...");
  engine().Advance(1.1);
  EXPECT_EQ(picture_requests, 16);  // each completion handed its place on
  EXPECT_EQ(GameNetwork::_activeDownloads, 8);
  engine().Advance(3);
  EXPECT_EQ(picture_requests, 20);
  EXPECT_EQ(GameNetwork::_activeDownloads, 0);
  EXPECT_EQ(GameNetwork::myICON.size(), 20u);
  EXPECT_TRUE(GameNetwork::_enqueuedFiles.empty());
  EXPECT_EQ(GameNetwork::_pathCache["p3.png"], std::string(kContent) + "ad/androidGameForImage/p3.png");

  network->LoadRemoteImage("p3.png");  // in the dictionary: completes at once, no request
  EXPECT_EQ(picture_requests, 20);
  EXPECT_EQ(GameNetwork::_activeDownloads, 0);
}

// The picture memory bound reaches the dictionary: a dropped picture leaves it, and asking for
// it again brings it back from its disk copy without a download.
TEST_F(MediaQueueTest, PicturesDroppedFromMemoryLeaveTheDictionaryAndComeBackFromDisk) {
  picture_delay = 0.1;
  const size_t one = PngPixels();
  ImageDownloader::SetMemoryLimitBytes(3 * one);
  for (int i = 0; i < 5; ++i) network->LoadRemoteImage(fmt::format("p{}.png", i));
  engine().Advance(2);
  EXPECT_LE(ImageDownloader::MemoryBytes(), 3 * one);
  EXPECT_EQ(GameNetwork::myICON.size(), 3u);
  EXPECT_EQ(GameNetwork::myICON.count("p0.png"), 0u);  // the least recently used went first
  EXPECT_EQ(picture_requests, 5);
  network->LoadRemoteImage("p0.png");
  engine().Advance(1);
  EXPECT_EQ(GameNetwork::myICON.count("p0.png"), 1u);
  EXPECT_EQ(picture_requests, 5);  // the disk copy served it (only its freshness check is sent)
  ImageDownloader::SetMemoryLimitBytes(ImageDownloader::kDefaultMemoryLimitBytes);
}

TEST_F(MediaQueueTest, PreviewListsFollowTheCatalogue) {
  auto catalogue = testing::CatalogueJson(4);
  catalogue[0]["smallgamevideo"] = "";                       // the full preview stands in
  catalogue[1]["gamevideo"] = catalogue[2]["gamevideo"];      // same full preview as game 2...
  catalogue[2]["smallgamevideo"] = "https://media.test/v/s2.mp4";
  catalogue[3]["smallpic"] = catalogue[0]["smallpic"];        // a shared picture, fetched once
  Cache(catalogue[0]["gamevideo"]);                          // cached: still stands in
  video_delay = 100;  // keep the downloads under way while the lists are looked at
  Serve(catalogue);
  // Game 0's cached full preview stood in for its short one and the cache reported it at once;
  // game 2's short preview was never queued, its full preview having been seen with game 1.
  const std::vector<std::string> expected_short = {catalogue[1]["smallgamevideo"],
                                                   catalogue[3]["smallgamevideo"]};
  EXPECT_EQ(network->ShortVideoQueue(), expected_short);
  const std::vector<std::string> expected_full = {catalogue[1]["gamevideo"],
                                                  catalogue[3]["gamevideo"]};
  EXPECT_EQ(network->FullVideoQueue(), expected_full);
  EXPECT_EQ(picture_requests, 3);
  EXPECT_EQ(Polls(), 0u);  // not before the short previews are in
}

TEST_F(MediaQueueTest, FiveShortPreviewsInTwoBatchesThenThePoll) {
  auto catalogue = testing::CatalogueJson(5);
  for (auto& game : catalogue) Cache(game["gamevideo"]);  // only the short ones are missing
  Serve(catalogue);
  // Record each status text with the number of video downloads begun when it appeared.
  std::vector<std::pair<std::string, size_t>> status{{GameNetwork::downloadName, video_gets.size()}};
  for (int frame = 0; frame < 30 * 20 && Polls() == 0; ++frame) {
    engine().RunFrames(1);
    if (GameNetwork::downloadName != status.back().first) {
      status.emplace_back(GameNetwork::downloadName, video_gets.size());
    }
  }
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0].first, "正在加载视频（剩余5个）");
  EXPECT_EQ(status[1].first, "正在加载视频（剩余1个）");
  EXPECT_EQ(status[2].first, "正在加载视频（剩余0个）");
  // Batch two (one video) began only after all four of batch one had their answers (1 s each).
  std::vector<double> gets;
  for (const auto& r : net().RequestsTo("https://media.test/")) {
    if (r.request.method == engine::HttpMethod::kGet) gets.push_back(r.sent_at);
  }
  ASSERT_EQ(gets.size(), 5u);
  EXPECT_GE(gets[4], *std::max_element(gets.begin(), gets.begin() + 4) + 1.0);
  EXPECT_EQ(Polls(), 1u);  // the poll starts after the second batch
  EXPECT_TRUE(network->ShortVideoQueue().empty());
}

TEST_F(MediaQueueTest, FailedPreviewsAreLoggedAndThePollStillStarts) {
  net().RespondPrefix("https://media.test/", FakeResponse::Status(404));
  engine::testing::LogCapture log;
  auto catalogue = testing::CatalogueJson(2);
  Serve(catalogue);
  engine().Advance(5);
  EXPECT_TRUE(log.Contains(engine::LogType::kWarning, "视频下载失败: https://media.test/v/short0.mp4"));
  EXPECT_EQ(network->ShortVideoQueue().size(), 2u);  // failed ones stay for this pass
  EXPECT_GE(Polls(), 1u);
}

TEST_F(MediaQueueTest, NoShortPreviewMissingStartsFullPreviewsAndThePollAtOnce) {
  auto catalogue = testing::CatalogueJson(2);
  for (auto& game : catalogue) Cache(game["smallgamevideo"]);
  Serve(catalogue);
  EXPECT_EQ(Polls(), 1u);
  engine().Advance(0.5);
  EXPECT_EQ(video_gets.size(), 2u);  // the two full previews, side by side with the poll
}

TEST_F(MediaQueueTest, AGameWithoutItsKeysStopsTheQueuing) {
  engine::testing::LogCapture log;
  auto catalogue = testing::CatalogueJson(2);
  catalogue[1].erase("smallgamevideo");
  Serve(catalogue);
  EXPECT_TRUE(log.Contains(engine::LogType::kError, "ProcessMediaResources error: "));
  engine().Advance(3);
  EXPECT_EQ(Polls(), 0u);
}

}  // namespace
}  // namespace kiosk
