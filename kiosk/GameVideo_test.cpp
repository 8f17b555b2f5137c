#include "kiosk/GameVideo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "engine/testing/file_io.h"
#include "engine/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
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
using engine::testing::FakeTransport;
using engine::testing::LogCapture;

constexpr const char* kCachedUrl = "https://cdn.test/previews/cached.mp4";
constexpr const char* kRemoteUrl = "https://cdn.test/previews/remote.mp4";

std::string Fixture(const char* name) { return ReadFile(fs::path(KIOSK_ENGINE_FIXTURES) / name); }

class GameVideoTest : public ::testing::Test {
 protected:
  // What the fake host serves for one URL: the body and the seconds of engine time before the
  // answer arrives.
  struct Media {
    std::string bytes;
    double delay = 0;
  };

  void SetUp() override {
    // GameNetwork::videopath is static, so without a reset here and in TearDown the URL of one
    // test would still be there in the next.
    GameNetwork::ResetSharedStateForTesting();
    // A media host: HEAD gives the length, GET the whole file (as a server ignoring Range).
    net().RespondWith([this](const engine::TransportRequest& request) -> std::optional<FakeResponse> {
      auto it = media_.find(request.url);
      // A URL that was never put into media_ gets no answer; the failed download test relies on
      // this.
      if (it == media_.end()) return std::nullopt;
      FakeResponse answer = FakeResponse::Ok(
          request.method == engine::HttpMethod::kHead ? std::string() : it->second.bytes);
      // Set from the stored bytes and not from the body sent, so a HEAD answer with its empty body
      // still reports the real length.
      answer.WithHeader("Content-Length", std::to_string(it->second.bytes.size()));
      answer.After(it->second.delay);
      return answer;
    });
  }
  void TearDown() override { GameNetwork::ResetSharedStateForTesting(); }

  engine::Engine& engine() { return *test_engine_; }
  FakeTransport& net() { return test_engine_.fake_transport(); }
  // Uses the naming function of the cache itself, so a file placed here is the one PlayMp4 finds
  // for that URL.
  fs::path CachedPath(const std::string& url) const {
    return test_engine_.DataFolder() / media_names::VideoCacheFileName(url);
  }
  fs::path PutInCache(const std::string& url, const std::string& bytes) {
    const fs::path path = CachedPath(url);
    WriteFile(path, bytes);
    return path;
  }

  // A preview wired to its player before creation, as a scene builder does.
  GameVideo* AddPreview(bool with_player = true) {
    // The batch holds back creation until it goes out of scope at the return, so _mediaPlayer is
    // already set when the preview subscribes to its player.
    engine::Engine::CreationBatch batch(engine());
    engine::GameObject* object = engine().CreateObject("Preview");
    player_ = with_player ? object->AddComponent<engine::VideoPlayer>() : nullptr;
    auto* preview = object->AddComponent<GameVideo>();
    preview->_mediaPlayer = player_;
    return preview;
  }

  engine::testing::TestEngine test_engine_;
  std::map<std::string, Media> media_;
  engine::VideoPlayer* player_ = nullptr;
};

// A player destroyed before its preview is reached through the weak handle only: nothing touches
// the freed player (the sanitizer build would see it).
TEST_F(GameVideoTest, APlayerDestroyedFirstIsNeverTouched) {
  GameVideo* preview = AddPreview();
  engine().Destroy(player_);
  // Gives the engine a frame to carry out the destruction; from here on player_ dangles and must
  // not be used by the test.
  engine().RunFrames(1);
  const std::string url = "https://media.test/v/clip.mp4";
  PutInCache(url, "cached bytes");
  engine::testing::LogCapture log;
  preview->PlayMp4(url);
  preview->SetAudioVolume(0);
  engine().SetPaused(true);
  engine().SetPaused(false);
  // This message is the branch without a player, so the cached file was found but handed to
  // nobody.
  EXPECT_TRUE(log.Contains(engine::LogType::kInfo, "PlayVideo4 = "));
}

TEST_F(GameVideoTest, CachedVideoOpensWithinTheCallAndLoops) {
  const fs::path cached = PutInCache(kCachedUrl, Fixture("clip_1s.mp4"));
  GameVideo* preview = AddPreview();
  LogCapture log;

  preview->PlayMp4(kCachedUrl);
  engine().RunFrames(1);  // the player prepares the file off the main thread

  EXPECT_EQ(GameNetwork::videopath, kCachedUrl);
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_EQ(fs::path(player_->CurrentPath()), fs::absolute(cached));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "PlayVideo3 = " + cached.string()));
  // A cache hit is served without even a HEAD request.
  EXPECT_TRUE(net().Requests().empty());

  engine().Advance(2.5);  // past the clip's one second: it starts over
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_FALSE(player_->IsFinished());
}

TEST_F(GameVideoTest, LateDownloadDoesNotReplaceTheNewerPreview) {
  const fs::path cached = PutInCache(kCachedUrl, Fixture("clip_1s.mp4"));
  media_[kRemoteUrl] = Media{Fixture("clip_3s.mp4"), 1.0};
  GameVideo* preview = AddPreview();
  LogCapture log;

  preview->PlayMp4(kRemoteUrl);
  EXPECT_FALSE(player_->IsOpen());
  preview->PlayMp4(kCachedUrl);  // the selection moved on before the download ended
  EXPECT_EQ(fs::path(player_->CurrentPath()), fs::absolute(cached));

  engine().Advance(3);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "视频下载进度: 100.0%"));
  EXPECT_EQ(fs::path(player_->CurrentPath()), fs::absolute(cached));
  EXPECT_TRUE(player_->IsPlaying());
  // The replay after a launched game uses the last request, never a local path.
  EXPECT_EQ(GameNetwork::videopath, kCachedUrl);

  // The finished download is kept: asking for it again plays it at once.
  preview->PlayMp4(kRemoteUrl);
  EXPECT_EQ(fs::path(player_->CurrentPath()), fs::absolute(CachedPath(kRemoteUrl)));
}

TEST_F(GameVideoTest, UnplayableCachedFileIsDeletedAndFetchedAgainNextTime) {
  const fs::path cached = PutInCache(kCachedUrl, "this text is no video container at all");
  // The host has a good copy from the start, so the empty request list after the first call shows
  // that a failed open does not download again by itself.
  media_[kCachedUrl] = Media{Fixture("clip_1s.mp4")};
  GameVideo* preview = AddPreview();
  LogCapture log;

  preview->PlayMp4(kCachedUrl);
  engine().RunFrames(1);  // the player finds out while preparing the file
  EXPECT_FALSE(fs::exists(cached));
  EXPECT_TRUE(log.Contains(LogType::kError, "Failed to open video file for playback: " + cached.string()));
  EXPECT_TRUE(net().Requests().empty());

  // The broken file is gone, so the same URL now misses the cache and goes to the network.
  preview->PlayMp4(kCachedUrl);
  engine().Advance(1);
  EXPECT_FALSE(net().RequestsTo(kCachedUrl).empty());
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_EQ(fs::path(player_->CurrentPath()), fs::absolute(cached));
}

TEST_F(GameVideoTest, FailedDownloadIsLoggedAndKeepsThePicture) {
  const fs::path cached = PutInCache(kCachedUrl, Fixture("clip_1s.mp4"));
  GameVideo* preview = AddPreview();
  preview->PlayMp4(kCachedUrl);
  // Created after the cached video has started, so only messages of the failing request are
  // counted.
  LogCapture log;

  preview->PlayMp4(kRemoteUrl);  // nobody serves it: every attempt fails
  engine().Advance(3);

  // Several attempts still end in a single error line.
  EXPECT_EQ(log.Count(LogType::kError, std::string("视频下载失败: ") + kRemoteUrl), 1u);
  EXPECT_TRUE(player_->IsPlaying());
  EXPECT_EQ(fs::path(player_->CurrentPath()), fs::absolute(cached));
}

TEST_F(GameVideoTest, ErrorWhilePlayingDeletesTheFile) {
  const fs::path cached = PutInCache(kCachedUrl, Fixture("clip_1s.mp4"));
  GameVideo* preview = AddPreview();
  preview->PlayMp4(kCachedUrl);

  // No frame runs before the check, so the file has to be deleted within the error notification
  // itself.
  player_->RaiseErrorForTesting(static_cast<int>(engine::VideoError::kDecodeFailed));
  EXPECT_FALSE(fs::exists(cached));
}

TEST_F(GameVideoTest, WithoutPlayerNothingPlaysAndThePathIsLogged) {
  const fs::path cached = PutInCache(kCachedUrl, Fixture("clip_1s.mp4"));
  GameVideo* preview = AddPreview(/*with_player=*/false);
  LogCapture log;

  preview->PlayMp4(kCachedUrl);
  preview->SetAudioVolume(0);

  EXPECT_EQ(GameNetwork::videopath, kCachedUrl);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "PlayVideo4 = " + cached.string()));
  // A missing player is not a playback failure, so the good file stays in the cache.
  EXPECT_TRUE(fs::exists(cached));
}

TEST_F(GameVideoTest, VolumeAndAppPauseReachThePlayer) {
  PutInCache(kCachedUrl, Fixture("clip_1s.mp4"));
  GameVideo* preview = AddPreview();
  preview->PlayMp4(kCachedUrl);
  // Lets the player finish preparing the file, so that pausing and resuming act on a running
  // video.
  engine().RunFrames(1);

  preview->SetAudioVolume(0);
  EXPECT_EQ(player_->Volume(), 0.0f);
  engine().SetPaused(true);
  EXPECT_TRUE(player_->IsPaused());
  engine().SetPaused(false);
  EXPECT_TRUE(player_->IsPlaying());
}

TEST_F(GameVideoTest, DestroyedPreviewClosesThePlayerAndIgnoresItsPendingDownload) {
  PutInCache(kCachedUrl, Fixture("clip_1s.mp4"));
  media_[kRemoteUrl] = Media{Fixture("clip_3s.mp4"), 1.0};
  GameVideo* preview = AddPreview();
  preview->PlayMp4(kCachedUrl);
  preview->PlayMp4(kRemoteUrl);

  // Only the preview component is destroyed; its player lives on, which is why player_ may still
  // be read below.
  engine().Destroy(preview);
  engine().RunFrames(1);
  EXPECT_FALSE(player_->IsOpen());

  engine().Advance(3);  // the download ends with nobody to play it
  // The download belongs to the cache and not to the preview, so the file is still stored for a
  // later request.
  EXPECT_TRUE(fs::exists(CachedPath(kRemoteUrl)));
  EXPECT_FALSE(player_->IsOpen());
  player_->RaiseErrorForTesting(1);  // no listener of the gone preview is left
}

}  // namespace
}  // namespace kiosk
