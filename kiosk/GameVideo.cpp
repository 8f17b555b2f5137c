#include "kiosk/GameVideo.h"

#include <fmt/format.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/media/video_player.h"
#include "kiosk/FileDiscard.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/VideoDownloadManager.h"

namespace kiosk {

namespace {

// Removes a cached copy so that the next request for its URL downloads it again (on a worker:
// a video can be large).
void DeleteCachedFile(const std::string& path) {
  if (engine::Engine* engine = engine::Engine::Current()) {
    DiscardFile(*engine, path, engine->App().DataFolder() / "VideoTemp");
  }
}

}  // namespace

void GameVideo::OnCreate() {
  // The player has to be assigned before creation for its listeners to be added.
  if (_mediaPlayer == nullptr) return;
  subscribed_ = _mediaPlayer->GetWeakRef<engine::VideoPlayer>();
  engine::VideoPlayer* player = _mediaPlayer;
  // The listeners capture this component as a raw pointer, so their ids are kept for OnDestroyed
  // to remove them.
  listener_ids_[0] = player->AddFinishedListener(
      [this, player] { OnVideoEvent(player, VideoEventType::kFinished, 0); });
  listener_ids_[1] =
      player->AddLoopListener([this, player] { OnVideoEvent(player, VideoEventType::kLoop, 0); });
  listener_ids_[2] = player->AddErrorListener([this, player](int code, const std::string&) {
    OnVideoEvent(player, VideoEventType::kError, code);
  });
  player->SetLooping(true);
}

void GameVideo::OnDestroyed() {
  engine::VideoPlayer* player = subscribed_.Get();
  if (player == nullptr) return;
  for (int id : listener_ids_) {
    // Id 0 marks a slot for which no listener was added.
    if (id != 0) player->RemoveListener(id);
  }
  player->Close();
}

engine::VideoPlayer* GameVideo::Player() {
  // Binds once, on first use. From then on the weak reference decides, so a destroyed player gives
  // null and a later change of _mediaPlayer is not noticed.
  if (subscribed_.Id() == engine::HandleId{} && _mediaPlayer != nullptr) {
    subscribed_ = _mediaPlayer->GetWeakRef<engine::VideoPlayer>();
  }
  return subscribed_.Get();
}

void GameVideo::OnAppPause(bool paused) {
  engine::VideoPlayer* player = Player();
  if (player == nullptr) return;
  if (paused) {
    player->Pause();
  } else if (!player->IsPlaying()) {
    player->Play();
  }
}

void GameVideo::PlayMp4(const std::string& videoUrl) {
  GameNetwork::videopath = videoUrl;
  requested_ = videoUrl;
  StartRoutine(LoadMedia(videoUrl), "LoadMedia");
}

void GameVideo::SetAudioVolume(float _AudioVolume) {
  if (engine::VideoPlayer* player = Player()) player->SetVolume(_AudioVolume);
}

engine::Routine GameVideo::LoadMedia(std::string videoUrl) {
  auto on_complete = [self = GetWeakRef<GameVideo>(), videoUrl](
                         bool success, const std::optional<std::string>& localPath) {
    if (!success || !localPath) {
      engine::Log::Error("视频下载失败: " + videoUrl);
      return;
    }
    GameVideo* video = self.Get();
    if (video == nullptr || video->IsDestroyPending()) return;
    // A download that ends after a newer request belongs to a game no longer selected: it
    // stays in the cache but does not replace the newer preview.
    if (video->requested_ != videoUrl) return;
    video->PlayVideo(*localPath);
  };
  auto on_progress = [](float progress) {
    engine::Log::Info(fmt::format("视频下载进度: {0:.1f}%", progress * 100));
  };
  VideoDownloadManager::Instance()->DownloadVideo(videoUrl, on_complete, on_progress);
  co_return;
}

void GameVideo::PlayVideo(const std::string& path) {
  engine::VideoPlayer* player = Player();
  if (player == nullptr) {
    engine::Log::Info("PlayVideo4 = " + path);
    return;
  }
  // Making the path absolute can throw, and the handler below turns that into a log entry.
  try {
    if (player->Open(std::filesystem::absolute(path), /*autoplay=*/true)) {
      engine::Log::Info("PlayVideo3 = " + path);
      player->Play();
    } else {
      DeleteCachedFile(path);
      engine::Log::Error("Failed to open video file for playback: " + path);
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("An error occurred while playing the video: ") + e.what());
  }
}

void GameVideo::OnVideoEvent(engine::VideoPlayer* player, VideoEventType type, int errorCode) {
  // The player loops by itself; only a broken file needs handling.
  if (type != VideoEventType::kError) return;
  const std::string path = player->CurrentPath();
  if (path.empty()) return;
  // Any player error discards the copy, but only the two codes below are logged here.
  DeleteCachedFile(path);
  // The player learns only after Open whether the file holds a playable video.
  if (errorCode == static_cast<int>(engine::VideoError::kOpenFailed) ||
      errorCode == static_cast<int>(engine::VideoError::kNoVideoStream)) {
    engine::Log::Error("Failed to open video file for playback: " + path);
  }
}

std::string GameVideo::DescribeFields() const {
  engine::VideoPlayer* player = subscribed_.Get();
  // Reads the weak reference directly, as this const method must not bind it; "player=set" means a
  // player is assigned but cannot be reached through it.
  if (player == nullptr) return _mediaPlayer != nullptr ? "player=set" : "player=none";
  return "player=" + player->ObjectName() + " path=\"" + player->CurrentPath() + "\"";
}

}  // namespace kiosk
