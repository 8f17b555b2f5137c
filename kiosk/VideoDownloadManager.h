// The video download cache: fetches videos named by URL into the persistent data folder.
//
//   kiosk::VideoDownloadManager::Instance()->DownloadVideo(
//       url,
//       [owner = GetWeakRef<Video>()](bool success, const std::optional<std::string>& path) {
//         if (Video* video = owner.Get(); video && success) video->Play(*path);
//       },
//       [](float progress) { engine::Log::Info(fmt::format("视频下载进度: {0:.1f}%", progress * 100)); });
//
// A first-in, first-out queue of requested videos, at most MaxConcurrentDownloads (3) attempts
// at once, each video fetched in Range chunks of ChunkSizeInBytes (5,242,880) appended to
// "VideoTemp/<id>.temp" and moved into place when complete; a partial file is resumed by the
// next request for the same URL, in this run or a later one. A fresh download is header-tested
// (16 bytes); a failed video is tried again up to MaxRetryCount (3) times. The index it
// declares is then measured on a worker (engine/media/video_index.h): one too large to open is
// deleted and the video refused for the rest of the run, since the host would send the same
// bytes again; later requests for it fail at once, as for a name the cache cannot use. Once a day (first
// 86400 s after creation) every file directly in the data folder not accessed for more than
// CacheExpirationDays (7) days is deleted; sub-folders ("VideoTemp", the engine's "engine/")
// are not entered.
//
// Joined requests: a DownloadVideo for an id that is already queued or downloading does not
// queue a second request: its completion callback is added to the id's waiting list and every
// waiting callback is called once with the outcome of that one download; a progress callback
// replaces the id's stored one. So the partial file of an id is written by one attempt at a
// time. (Two URLs that differ only in characters the id drops share the id and its download.)
//
// Lifetime and threading: main thread only. The manager is created on first use by Instance()
// on an object "VideoDownloadManager" kept across scene loads, and lives until its engine goes
// (the static accessor holds a weak handle, so a new engine gets a new manager). Each attempt
// is a routine owned by the manager. It keeps up to 16 chunk requests chained ahead, each held
// by the network thread until the one before it has arrived whole and then started there at
// once, so a download is not paced by the frame rate; the bodies go straight to the partial
// file on the network thread, one transfer at a time and in order, and the main thread checks
// each chunk's result as it arrives, in order. A chunk that fails or comes back short ends the
// ones chained behind it unstarted: the attempt goes on (or is retried) from the bytes on disk. When the manager is destroyed its routines end, their
// requests are aborted, and callbacks still waiting are dropped without a call (their owners
// are being torn down with the engine).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace kiosk {

class VideoDownloadManager : public engine::Component {
 public:
  // success, and the absolute path of the cached copy (absent on failure).
  using CompletionCallback =
      std::function<void(bool success, const std::optional<std::string>& localPath)>;
  using ProgressCallback = std::function<void(float progress)>;

  struct DownloadRequest {
    std::string Url;
    std::string VideoId;
    std::string Extension;
    int RetryCount = 0;
  };

  struct DownloadStatus {
    int64_t TotalSize = -1;
    int64_t DownloadedSize = 0;
    float Progress = 0.0f;
    bool IsCompleted = false;
  };

  // The single manager; made on first use (needs a current engine).
  static VideoDownloadManager* Instance();

  // Settings (public fields, as in the scene).
  int MaxConcurrentDownloads = 3;
  int ChunkSizeInBytes = 5242880;
  int DownloadTimeoutSeconds = 30;
  int MaxRetryCount = 3;
  int CacheExpirationDays = 7;

  void DownloadVideo(const std::string& url, CompletionCallback onComplete = {},
                     ProgressCallback onProgress = {});
  std::string GetVideoId(const std::string& url) const;
  // Forgets the id's callbacks and status; a queued or running download goes on.
  void CancelDownload(const std::string& url);
  void ClearCache();
  int64_t GetCacheSize();

  // Read by tests and diagnostics.
  int ActiveDownloads() const { return _activeDownloads; }
  size_t QueuedCount() const { return _downloadQueue.size(); }
  const DownloadStatus* FindStatus(const std::string& videoId) const;
  const std::filesystem::path& CacheDirectory() const { return _cacheDirectory; }
  const std::filesystem::path& TempDirectory() const { return _tempDirectory; }
  // One pass of the daily clean-up, now.
  void CleanupCacheNow();

  void OnCreate() override;
  std::string DescribeFields() const override;

 private:
  void EnsureFolders();
  void TryStartNextDownload();
  engine::Routine DownloadVideoChunked(DownloadRequest request);
  void RetryDownload(DownloadRequest request);
  // Sets *accepted unless the downloaded file declares an index too large to open, which
  // refuses the video for the rest of the run (or unless ClearCache took the file: a retry).
  engine::Routine MeasureIndex(DownloadRequest request, std::filesystem::path path, bool* accepted);
  // Calls and removes the id's completion callbacks, removes its progress callback.
  void Complete(const std::string& videoId, bool success, const std::optional<std::string>& path);
  void ReportProgress(const std::string& videoId, int64_t done, int64_t length);
  bool IsValidVideoFile(const std::filesystem::path& path);
  static std::string GetFileExtension(const std::string& url);
  engine::Routine CleanupCacheRoutine();

  static inline engine::WeakRef<VideoDownloadManager> _instance;

  int _activeDownloads = 0;
  std::deque<DownloadRequest> _downloadQueue;
  std::map<std::string, DownloadStatus> _downloadStatus;
  std::map<std::string, std::vector<CompletionCallback>> _downloadCallbacks;
  std::map<std::string, ProgressCallback> _progressCallbacks;
  std::set<std::string> _pendingIds;  // queued or being downloaded: later requests join
  std::set<std::string> _refusedIds;  // downloaded with an index too large: not fetched again
  std::filesystem::path _cacheDirectory;
  std::filesystem::path _tempDirectory;
  // Bumped by ClearCache: an attempt that sees it change starts its file again from byte 0.
  uint64_t _clearGeneration = 0;
};

}  // namespace kiosk
