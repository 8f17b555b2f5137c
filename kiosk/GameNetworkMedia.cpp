// The media of the catalogue: every game's picture by at most eight workers, the short preview
// videos in batches of four (the session poll starts after them), then the full previews.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/core/completion.h"
#include "engine/core/worker_reply.h"
#include "engine/platform/json_text.h"
#include "engine/core/log.h"
#include "engine/media/sprite.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/MediaNames.h"
#include "kiosk/VideoDownloadManager.h"

namespace kiosk {

namespace {

std::filesystem::path CachedMediaFile(const std::string& url) {
  return engine::Engine::Current()->App().DataFolder() / media_names::CacheFileName(url);
}

struct FolderListing {
  std::unordered_set<std::string> names;
  std::string error;
};

std::string VideosLeftText(size_t left) { return fmt::format("正在加载视频（剩余{0}个）", left); }

}  // namespace

void GameNetwork::StartRoutineChecked(engine::Routine routine, const char* name) {
  (void)StartRoutine(std::move(routine), name);
}

void GameNetwork::ProcessMediaResources(std::shared_ptr<const nlohmann::json> array) {
  StartRoutineChecked(QueueMediaResources(std::move(array)), "ProcessMediaResources");
}

engine::Routine GameNetwork::QueueMediaResources(std::shared_ptr<const nlohmann::json> array) {
  // A catalogue of thousands of games takes several milliseconds to queue, so it is queued
  // twenty-five games per frame (the first ones at once); what follows starts after the last.
  constexpr size_t kGamesPerFrame = 25;
  bool failed = false;
  std::vector<std::string> short_order;
  // The sets below hold a few strings per game; freeing thousands of them at once takes a
  // frame's budget, so they are emptied a few hundred a frame after the queuing.
  auto books = std::make_shared<MediaBookkeeping>();
  try {
    // One listing of the data folder instead of a file test per video, and sets beside the
    // ordered lists. A kiosk that has run a while keeps thousands of files there: a worker
    // lists them.
    auto list_folder = [folder = GetEngine().App().DataFolder(), room = array->size() + 1] {
      FolderListing listing;
      try {
        listing.names.reserve(room);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
          listing.names.insert(entry.path().filename().string());
        }
      } catch (const std::exception& e) {
        listing.error = e.what();
      }
      return listing;
    };
    FolderListing listing = co_await engine::RunOnWorker(GetEngine(), list_folder).Wait();
    if (!listing.error.empty()) throw std::runtime_error(listing.error);
    std::unordered_set<std::string>& cached = (*books)[0];
    cached = std::move(listing.names);
    auto is_cached = [&cached](const std::string& url) {
      return cached.count(media_names::CacheFileName(url)) != 0;
    };
    std::unordered_set<std::string>& in_full = (*books)[1];
    std::unordered_set<std::string>& in_short = (*books)[2];
    // Room for the whole answer at once: growing the sets and lists on the way would rehash or
    // copy them all in one frame now and then.
    for (std::unordered_set<std::string>& set : *books) set.reserve(array->size() + 1);
    myVideoPath.reserve(myVideoPath.size() + array->size());
    mysmallVideoPath.reserve(mysmallVideoPath.size() + array->size());
    in_full.insert(myVideoPath.begin(), myVideoPath.end());
    in_short.insert(mysmallVideoPath.begin(), mysmallVideoPath.end());
    short_order.reserve(mysmallVideoPath.size() + array->size());
    short_order = mysmallVideoPath;
    auto queue = [](std::vector<std::string>& list, std::unordered_set<std::string>& members,
                    const std::string& url) {
      if (members.insert(url).second) list.push_back(url);
    };
    auto queue_short = [&](const std::string& url) {
      if (!in_short.insert(url).second) return;
      mysmallVideoPath.push_back(url);
      short_order.push_back(url);
    };

    std::unordered_set<std::string>& seen_full = (*books)[3];
    std::unordered_set<std::string>& seen_short = (*books)[4];
    size_t done = 0;
    for (const nlohmann::json& item : *array) {
      if (done++ > 0 && done % kGamesPerFrame == 1) co_await engine::NextFrame();
      LoadRemoteImage(engine::JsonText(item, "smallpic"));
      const std::string full = engine::JsonText(item, "gamevideo");
      const std::string shorter = engine::JsonText(item, "smallgamevideo");
      if (full.empty() || !seen_full.insert(full).second) continue;
      if (!is_cached(full)) queue(myVideoPath, in_full, full);
      if (shorter.empty()) {
        queue_short(full);  // the full preview stands in for the short one
      } else if (seen_short.insert(shorter).second && !is_cached(shorter)) {
        queue_short(shorter);
      }
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ProcessMediaResources error: ") + e.what());
    failed = true;
  }
  GetEngine().PostToWorker([done = std::move(array)]() mutable { done.reset(); });
  if (failed) co_return;
  StartRoutineChecked(ReleaseBookkeeping(std::move(books)), "ReleaseBookkeeping");
  // The downloads begin in the next frame.
  co_await engine::NextFrame();
  if (mysmallVideoPath.empty()) {
    if (!myVideoPath.empty()) StartRoutineChecked(LoadRemoteMedia(), "LoadRemoteMedia");
    StartGetRemoteServerGameuserinfo();
  } else {
    StartRoutineChecked(LoadRemoteMedia2(std::move(short_order)), "LoadRemoteMedia2");
  }
}

engine::Routine GameNetwork::ReleaseBookkeeping(std::shared_ptr<MediaBookkeeping> books) {
  // A few hundred strings a frame, from the frame after the downloads began.
  constexpr size_t kFreedPerFrame = 200;
  co_await engine::NextFrame();
  for (std::unordered_set<std::string>& set : *books) {
    while (!set.empty()) {
      for (size_t n = 0; n < kFreedPerFrame && !set.empty(); ++n) set.erase(set.begin());
      co_await engine::NextFrame();
    }
    std::unordered_set<std::string>().swap(set);
  }
}

// --- pictures ---

void GameNetwork::LoadRemoteImage(const std::string& name) {
  if (name.empty()) return;
  std::lock_guard<std::recursive_mutex> lock(_queueLock);
  if (_enqueuedFiles.count(name) != 0) return;
  _pendingDownloads.push_back(name);
  _enqueuedFiles.insert(name);
  if (_activeDownloads < _maxConcurrentDownloads) {
    StartRoutineChecked(ProcessDownloadQueue(), "ProcessDownloadQueue");
  }
}

engine::Routine GameNetwork::ProcessDownloadQueue() {
  std::string name;
  {
    std::lock_guard<std::recursive_mutex> lock(_queueLock);
    if (_pendingDownloads.empty()) co_return;
    name = _pendingDownloads.front();
    _pendingDownloads.pop_front();
    ++_activeDownloads;
  }
  if (myICON.count(name) != 0) {
    CompleteDownload(name);
    co_return;
  }
  auto cached = _pathCache.find(name);
  const std::string url = cached != _pathCache.end()
                              ? cached->second
                              : (_pathCache[name] = quorinServerUrl + "ad/androidGameForImage/" + name);
  downloadName = "验证数据完整性，请稍后...";
  std::shared_ptr<engine::Sprite> picture;
  auto on_complete = [&picture](std::shared_ptr<engine::Sprite> sprite, const std::string&) {
    picture = std::move(sprite);
  };
  auto on_failed = [](const std::string&) {};
  co_await ImageDownloader::FastDownloadImage(url, on_complete, on_failed);
  // A picture the memory bound dropped while its refresh check ran is not kept here either: its
  // pixels would be held outside the bound. The carousel asks for it again.
  if (picture != nullptr && ImageDownloader::FindCachedTexture(url) != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(myICONLock);
    myICON.emplace(name, picture);
  }
  CompleteDownload(name);
}

void GameNetwork::CompleteDownload(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(_queueLock);
  _activeDownloads = std::max(0, _activeDownloads - 1);
  _enqueuedFiles.erase(name);
  if (!_pendingDownloads.empty()) {
    StartRoutineChecked(ProcessDownloadQueue(), "ProcessDownloadQueue");
  }
}

// --- videos ---

engine::Routine GameNetwork::LoadRemoteMedia2(std::vector<std::string> order) {
  downloadName = VideosLeftText(mysmallVideoPath.size());
  co_await DownloadBatches(std::move(order), /*report_status=*/true);
  StartRoutineChecked(LoadRemoteMedia(), "LoadRemoteMedia");
  StartGetRemoteServerGameuserinfo();
}

engine::Routine GameNetwork::LoadRemoteMedia() {
  // A file test per video: fifty a frame. By index, as the list may change in between (a new
  // catalogue empties and fills it; its own pass then covers it).
  constexpr size_t kTestedPerFrame = 50;
  std::vector<std::string> collected;
  for (size_t i = 0; i < myVideoPath.size(); ++i) {
    if (i > 0 && i % kTestedPerFrame == 0) co_await engine::NextFrame();
    if (i >= myVideoPath.size()) break;
    const std::string url = myVideoPath[i];
    if (_downloadedVideos.count(url) != 0 || _downloadingVideos.count(url) != 0) continue;
    std::error_code ec;
    const auto file = CachedMediaFile(url);
    if (std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) > 0) {
      _downloadedVideos.insert(url);
      continue;
    }
    collected.push_back(url);
  }
  if (collected.empty()) co_return;
  co_await DownloadBatches(std::move(collected), /*report_status=*/false);
}

engine::Routine GameNetwork::DownloadBatches(std::vector<std::string> urls, bool report_status) {
  for (size_t i = 0; i < urls.size(); i += VIDEO_BATCH_SIZE) {
    std::vector<engine::RoutineHandle> batch;
    for (size_t j = i; j < std::min(urls.size(), i + VIDEO_BATCH_SIZE); ++j) {
      if (_downloadingVideos.count(urls[j]) != 0) continue;
      _downloadingVideos.insert(urls[j]);
      batch.push_back(StartRoutine(DownloadSingleVideo(urls[j]), "DownloadSingleVideo"));
    }
    auto batch_done = [this, &batch] {
      return std::none_of(batch.begin(), batch.end(),
                          [this](const engine::RoutineHandle& h) { return IsRunning(h); });
    };
    if (!batch_done()) co_await engine::WaitUntil(batch_done);
    if (report_status) downloadName = VideosLeftText(mysmallVideoPath.size());
  }
}

engine::Routine GameNetwork::DownloadSingleVideo(std::string url) {
  if (url.empty()) {
    _downloadingVideos.erase(url);
    co_return;
  }
  // The answer may come after this routine is gone (the cache outlives scenes), so it lands in
  // shared state rather than in the frame.
  engine::Completion<bool> result;
  auto on_complete = [result](bool success, const std::optional<std::string>&) {
    result.Set(success);
  };
  VideoDownloadManager::Instance()->DownloadVideo(url, on_complete);
  const bool downloaded = co_await result.Wait();
  if (downloaded) {
    std::erase(mysmallVideoPath, url);
    _downloadedVideos.insert(url);
  } else {
    engine::Log::Warning("视频下载失败: " + url);
  }
  _downloadingVideos.erase(url);
}

}  // namespace kiosk
