#include "kiosk/Video.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <utility>

#include "engine/engine.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "engine/media/video_player.h"
#include "kiosk/BackendApi.h"
#include "kiosk/BackendClient.h"
#include "kiosk/FileDiscard.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GetMD5.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/MediaNames.h"
#include "kiosk/VideoDownloadManager.h"

namespace kiosk {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmptyPlaylistText = "Video list is empty or null. Retrying to get videos...";
constexpr double kOfflineRetrySeconds = 5.0;
// Lets the player let go of the file it closed before the next one is opened.
constexpr double kCloseSettleSeconds = 0.05;
constexpr const char* kOpenAfterCloseRoutine = "OpenAfterClose";

// A failed deletion changes nothing for the loop: the file is checked again next time. A video
// can be large, so a worker deletes it.
void DeleteFileQuietly(const fs::path& path) {
  if (engine::Engine* engine = engine::Engine::Current()) {
    DiscardFile(*engine, path, engine->App().DataFolder() / "VideoTemp");
  }
}

std::string TypeNameOf(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled != nullptr) ? demangled : mangled;
  std::free(demangled);
  return name;
}

}  // namespace

// --- lifecycle ---

void Video::OnCreate() {
  RegisterMethod("GetQueryVideo", [this] { GetQueryVideo(); });
  RegisterMethod("OnClickGoToBrowse", [this] { OnClickGoToBrowse(); });
  RegisterMethod("PlayMp4", [this] { PlayMp4(); });

  if (_mediaPlayer != nullptr) {
    subscribed_ = _mediaPlayer->GetWeakRef<engine::VideoPlayer>();
    engine::VideoPlayer* player = _mediaPlayer;
    listener_ids_[0] = player->AddFinishedListener(
        [this, player] { OnVideoEvent(player, VideoEventType::kFinished, 0); });
    listener_ids_[1] = player->AddErrorListener([this, player](int code, const std::string&) {
      OnVideoEvent(player, VideoEventType::kError, code);
    });
  }
  if (background != nullptr) background->GetGameObject()->SetActive(true);
  GetQueryVideo();
}

void Video::OnFirstFrame() {
  if (deviceidText == nullptr) return;
  std::string line = "编号：" + GameNetwork::deviceid + "-" + std::to_string(GameNetwork::GetBusinessid());
  if (!engine::IsBlank(GameNetwork::tel)) line += "   (客服电话：" + GameNetwork::tel + ")";
  deviceidText->text = line;
}

void Video::OnAppPause(bool paused) {
  engine::VideoPlayer* player = Player();
  if (player == nullptr || _isDestroyed) return;
  if (paused) {
    if (player->IsPlaying()) player->Pause();
  } else if (!player->IsPlaying()) {
    player->Play();
  }
}

void Video::OnDestroyed() {
  _isDestroyed = true;
  // The player may have gone first when the whole scene is unloaded.
  if (engine::VideoPlayer* player = subscribed_.Get()) {
    for (int id : listener_ids_) {
      if (id != 0) player->RemoveListener(id);
    }
    player->Close();
  }
  _mediaPlayer = nullptr;
  subscribed_ = {};
  pathvideoList.clear();
  pathvideoList.shrink_to_fit();
  // Textures are shared and reference-counted: what nothing holds any more is freed already.
  engine::Log::Info("[Memory Optimized] Video resources released");
}

std::string Video::DescribeFields() const {
  return fmt::format("videos={0} index={1} player={2}", pathvideoList.size(), index,
                     Player() != nullptr ? "set" : "none");
}

// --- operations ---

void Video::OnClickGoToBrowse() { GetEngine().LoadScene("browse"); }

void Video::PlayMp4() { LoadMedia(); }

void Video::GetQueryVideo() {
  const std::string& number = GameNetwork::deviceid;
  if (number.empty() || engine::Trim(number) == "0") return;
  // One playlist chain: an answer still to come, or an attempt already due, covers this call.
  if (query_in_flight_) return;
  CancelInvoke("GetQueryVideo");
  if (!GetEngine().reachability().IsReachable()) {
    Invoke("GetQueryVideo", kOfflineRetrySeconds);
    return;
  }
  try {
    const std::string url = backend_api::QueryVideoUrl(GameNetwork::serverUrl, GameNetwork::GetMacAddress());
    backend_api::RequireAbsoluteUrl(url);
    engine::Log::Info("serverUrl = " + url);
    SendBackendRequest(*this, backend_api::BackendRequest::QueryVideo, url,
                       [this](engine::HttpRequestState state, std::string body) {
                         query_in_flight_ = false;
                         OnQueryVideoAnswer(state, body);
                       });
    query_in_flight_ = true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error in GetQueryVideo: ") + e.what());
    GetEngine().LoadScene("browse");
    Invoke("GetQueryVideo", kOfflineRetrySeconds);
  }
}

void Video::OnQueryVideoAnswer(engine::HttpRequestState state, const std::string& body) {
  if (_isDestroyed) {
    engine::Log::Warning("Video object already destroyed, skipping callback");
    return;
  }
  if (state != engine::HttpRequestState::kFinished) {
    RetryQueryVideo();
    return;
  }
  if (engine::IsBlank(body)) return;

  std::string backgroundUrl;
  try {
    const nlohmann::json answer = engine::ParseJson(body);
    if (!answer.is_array()) return;
    pathvideoList = {};
    for (const nlohmann::json& element : answer) {
      pathvideoList.push_back(engine::JsonText(element, "videopath"));
      backgroundUrl = engine::JsonText(element, "adpath");
    }
  } catch (const std::exception&) {
    // An answer the kiosk cannot read starts nothing; the entries read so far stay.
    return;
  }

  if (backgroundUrl.find("tm.png", 1) != std::string::npos && !GameNetwork::isResertSystem) {
    GetEngine().LoadScene("browse");
    return;
  }

  const int count = static_cast<int>(pathvideoList.size());
  if (count > 0) query_wait_.Reset();
  // The step adds one, so the first video is never entry 0 while there are two or more.
  index = count > 1 ? GetEngine().random().Range(0, count - 1) : 0;
  if (!backgroundUrl.empty()) Loadbackground(backgroundUrl);
  LoadMedia();
}

void Video::RetryQueryVideo() {
  if (query_in_flight_ || IsInvoking("GetQueryVideo")) return;
  Invoke("GetQueryVideo", query_wait_.Next());
}

void Video::Loadbackground(const std::string& url) {
  // The fetch is owned by this component: no callback reaches it once it is gone.
  auto onComplete = [this](std::shared_ptr<engine::Sprite> sprite, const std::string&) {
    if (background != nullptr) background->sprite = std::move(sprite);
  };
  StartRoutine(ImageDownloader::FastDownloadImage(url, onComplete, {}), "Loadbackground");
}

void Video::LoadMedia() {
  if (pathvideoList.empty()) {
    engine::Log::Error(kEmptyPlaylistText);
    RetryQueryVideo();
    return;
  }
  index = (index + 1) % static_cast<int>(pathvideoList.size());
  const std::string url = pathvideoList[static_cast<size_t>(index)];
  if (engine::IsBlank(url)) {
    // Nothing to fetch: the entry is skipped like a broken file.
    engine::Log::Error("[Error] Invalid video path: null");
    StartDelayedPlayNext();
    return;
  }
  const std::string name = GetMD5::RemoveSpecialCharacters(url) + GameNetwork::GetFileExtension(url);
  if (media_names::IsKioskOwnFileName(name) || media_names::HasPictureExtension(name)) {
    // A server-chosen address that names one of the kiosk's own files or a picture is never
    // played (and so never deleted as a broken video): the entry is skipped.
    engine::Log::Error("[Error] Invalid video path: " + url);
    StartDelayedPlayNext();
    return;
  }
  const fs::path cached = GetEngine().App().DataFolder() / name;
  std::error_code error;
  if (fs::is_regular_file(cached, error)) {
    SetLoadingShown(false);
    PlayVideo(cached.string());
  } else {
    SetLoadingShown(true);
    StartRoutine(DownloadAndPlayVideo(url), "DownloadAndPlayVideo");
  }
}

engine::Routine Video::DownloadAndPlayVideo(std::string videoUrl) {
  struct Outcome {
    bool done = false;
    bool success = false;
    std::string path;
  };
  // Shared with the callback: the cache may answer after this routine has ended.
  auto outcome = std::make_shared<Outcome>();
  auto onComplete = [outcome](bool success, const std::optional<std::string>& localPath) {
    outcome->done = true;
    outcome->success = success && localPath.has_value();
    if (localPath) outcome->path = *localPath;
  };
  auto onProgress = [](float progress) {
    engine::Log::Info(fmt::format("视频下载进度: {0:.1f}%", progress * 100));
  };
  VideoDownloadManager::Instance()->DownloadVideo(videoUrl, onComplete, onProgress);

  auto arrived = [outcome] { return outcome->done; };
  co_await engine::WaitUntil(arrived);

  if (outcome->success) {
    PlayVideo(outcome->path);
    co_return;
  }
  engine::Log::Error("Failed to download video: " + videoUrl);
  SetLoadingShown(false);
  GetEngine().LoadScene("browse");
  LoadMedia();
}

bool Video::_ValidatePath(const std::string& path) {
  try {
    if (path.empty()) {
      engine::Log::Error("Video path is null or empty");
      return false;
    }
    std::error_code error;
    if (!fs::exists(path, error)) {
      engine::Log::Error("Video file does not exist: " + path);
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    char head[10];
    in.read(head, sizeof head);
    if (in.gcount() < 1) {
      engine::Log::Error("Video file is not readable: " + path);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error validating video path: ") + e.what());
    return false;
  }
}

void Video::PlayVideo(const std::string& path) {
  engine::Clock& clock = GetEngine().clock();
  const double started = clock.Now();

  if (!_ValidatePath(path)) {
    engine::Log::Error("[Error] Invalid video path: " + (path.empty() ? std::string("null") : path));
    StartDelayedPlayNext();
    return;
  }

  try {
    const std::uintmax_t length = fs::file_size(path);
    if (length < static_cast<std::uintmax_t>(kMinVideoBytes)) {
      engine::Log::Error(
          fmt::format("[Error] Video file is too small ({0} bytes), possibly corrupted: {1}", length, path));
      DeleteFileQuietly(path);
      StartDelayedPlayNext();
      return;
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[Error] Checking video file: ") + e.what());
    StartDelayedPlayNext();
    return;
  }

  // A newer step replaces an open still waiting for the player to let go of its last file.
  StopRoutine(kOpenAfterCloseRoutine);
  try {
    engine::VideoPlayer* player = Player();
    if (player == nullptr) throw std::logic_error("no video player is set");
    if (player->IsPlaying() || player->IsPaused()) {
      player->Close();
      settle_until_ = clock.Now() + kCloseSettleSeconds;
    }
  } catch (const std::exception& e) {
    FailPlaying(path, e);
    engine::Log::Info(fmt::format("[Performance] Video play took {0:.2f} seconds", clock.Now() - started));
    return;
  }
  const double settle = settle_until_ - clock.Now();
  if (settle > 0) {
    // The decoder stops on a worker, so the frame loop goes on while the close settles.
    StartRoutine(OpenAfterClose(path, started, settle), kOpenAfterCloseRoutine);
    return;
  }
  OpenVideo(path, started);
}

engine::Routine Video::OpenAfterClose(std::string path, double started, double settle) {
  co_await engine::WaitRealSeconds(settle);
  OpenVideo(path, started);
}

void Video::OpenVideo(const std::string& path, double started) {
  engine::Clock& clock = GetEngine().clock();
  try {
    engine::VideoPlayer* player = Player();
    if (player == nullptr) throw std::logic_error("no video player is set");
    opening_ = true;
    const bool opened = player->Open(fs::absolute(path), /*autoplay=*/true);
    opening_ = false;
    if (opened) {
      player->Play();
      engine::Log::Info("[Performance] Video playback started: " + fs::path(path).filename().string());
    } else {
      engine::Log::Error("[Error] Failed to open video: " + path);
      DeleteFileQuietly(path);
      StartDelayedPlayNext();
    }
    SetLoadingShown(false);
  } catch (const std::exception& e) {
    opening_ = false;
    FailPlaying(path, e);
  }
  engine::Log::Info(fmt::format("[Performance] Video play took {0:.2f} seconds", clock.Now() - started));
}

void Video::FailPlaying(const std::string& path, const std::exception& e) {
  engine::Log::Error("[Error] Playing video: " + TypeNameOf(e) + " - " + e.what());
  DeleteFileQuietly(path);
  StartDelayedPlayNext();
}

engine::Routine Video::DelayedPlayNext(double delay) {
  co_await engine::WaitSeconds(delay);
  LoadMedia();
}

void Video::StartDelayedPlayNext() {
  StartRoutine(DelayedPlayNext(playback_wait_.Next()), "DelayedPlayNext");
}

engine::Routine Video::DelayedDownloadAndPlay(std::string videoUrl, double delay) {
  co_await engine::WaitSeconds(delay);
  co_await DownloadAndPlayVideo(std::move(videoUrl));
}

void Video::OnVideoEvent(engine::VideoPlayer* player, VideoEventType type, int errorCode) {
  if (type == VideoEventType::kFinished) {
    playback_wait_.Reset();
    LoadMedia();
    return;
  }
  // A failed Open is handled by PlayVideo, once.
  if (opening_) return;
  // The player learns only after Open whether the file holds a playable video: that is
  // still a failed open, not an error while playing.
  if (errorCode == static_cast<int>(engine::VideoError::kOpenFailed) ||
      errorCode == static_cast<int>(engine::VideoError::kNoVideoStream)) {
    const std::string path = player->CurrentPath();
    engine::Log::Error("[Error] Failed to open video: " + path);
    DeleteFileQuietly(path);
    StartDelayedPlayNext();
    return;
  }
  try {
    engine::Log::Error(fmt::format("Media player error: {0}", errorCode));
    const std::string current = player->CurrentPath();
    std::error_code error;
    if (!current.empty() && fs::exists(current, error)) DeleteFileQuietly(current);
    if (!pathvideoList.empty()) {
      // `index` stays: the step after entry 0 goes on after the entry that failed. A file that
      // opens but does not decode would otherwise be fetched again and again, so the fetch
      // waits, longer while errors follow each other.
      StartRoutine(DelayedDownloadAndPlay(pathvideoList[0], playback_wait_.Next()), "DownloadAndPlayVideo");
    } else {
      engine::Log::Error(kEmptyPlaylistText);
      RetryQueryVideo();
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error handling media player error: ") + e.what());
    if (background != nullptr && background->GetGameObject() != nullptr) GetEngine().LoadScene("browse");
    RetryQueryVideo();
  }
}

void Video::SetLoadingShown(bool shown) {
  if (LoadVideoInfo != nullptr) LoadVideoInfo->SetActive(shown);
}

}  // namespace kiosk
