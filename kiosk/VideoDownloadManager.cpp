#include "kiosk/VideoDownloadManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <deque>
#include <exception>
#include <fmt/format.h>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/engine.h"
#include "engine/core/completion.h"
#include "engine/core/log.h"
#include "engine/core/worker_reply.h"
#include "engine/media/video_index.h"
#include "kiosk/StringHelpers.h"
#include "engine/net/web_request.h"
#include "kiosk/GetMD5.h"
#include "kiosk/FileDiscard.h"
#include "kiosk/MediaNames.h"

namespace kiosk {
namespace fs = std::filesystem;

namespace {

constexpr double kCleanupIntervalSeconds = 86400.0;
constexpr double kSecondsPerDay = 86400.0;
// Chunks sent ahead of the one being checked, each held by the network thread until the one
// before it has arrived whole: enough to keep a loopback link busy for a frame or more.
constexpr size_t kChunksAhead = 16;

// One Range chunk sent and not yet checked, with what its answer must be for the chunk chained
// after it to have started.
struct ChainedChunk {
  engine::WebRequest request;
  int64_t first = 0;
  engine::TransportStartCondition whole;
};

// "Content-Length" as a whole number; -1 when absent, blank or not a non-negative integer.
int64_t ParseContentLength(const std::string& field) {
  std::string_view digits = text::TrimBlanks(field);
  if (digits.empty()) return -1;
  if (digits.front() == '+') digits.remove_prefix(1);
  int64_t value = -1;
  const char* first = digits.data();
  const char* last = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || value < 0) return -1;
  return value;
}

// First byte of a "bytes FIRST-LAST/SIZE" Content-Range; -1 when it does not read so.
int64_t ContentRangeStart(const std::string& text) {
  constexpr std::string_view kPrefix = "bytes ";
  if (text.rfind(kPrefix, 0) != 0) return -1;
  int64_t first = -1;
  const char* begin = text.data() + kPrefix.size();
  auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), first);
  if (ec != std::errc() || ptr == text.data() + text.size() || *ptr != '-') return -1;
  return first;
}

// Last access time of a file as Unix seconds; throws std::system_error.
double LastAccessUnixSeconds(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw std::system_error(errno, std::generic_category(), "stat " + path.string());
  }
  return static_cast<double>(info.st_atim.tv_sec) + static_cast<double>(info.st_atim.tv_nsec) * 1e-9;
}

}  // namespace

// --- creation ---

VideoDownloadManager* VideoDownloadManager::Instance() {
  if (VideoDownloadManager* manager = _instance.Get()) return manager;
  engine::Engine* engine = engine::Engine::Current();
  assert(engine != nullptr && engine->IsMainThread());
  engine::GameObject* object = engine->CreateObject("VideoDownloadManager");
  auto* manager = object->AddComponent<VideoDownloadManager>();
  // OnCreate has run unless a creation batch defers it; either way this is the manager.
  _instance = manager->GetWeakRef<VideoDownloadManager>();
  manager->EnsureFolders();
  engine->KeepAcrossLoads(object);
  return manager;
}

void VideoDownloadManager::OnCreate() {
  VideoDownloadManager* existing = _instance.Get();
  if (existing != nullptr && existing != this) {
    GetEngine().Destroy(GetGameObject());
    return;
  }
  _instance = GetWeakRef<VideoDownloadManager>();
  GetEngine().KeepAcrossLoads(GetGameObject());
  EnsureFolders();
  StartRoutine(CleanupCacheRoutine(), "CleanupCacheRoutine");
}

void VideoDownloadManager::EnsureFolders() {
  if (!_cacheDirectory.empty()) return;
  _cacheDirectory = GetEngine().App().DataFolder();
  _tempDirectory = _cacheDirectory / "VideoTemp";
  std::error_code error;
  fs::create_directories(_cacheDirectory, error);
  fs::create_directories(_tempDirectory, error);
}

std::string VideoDownloadManager::DescribeFields() const {
  return fmt::format("MaxConcurrentDownloads={0} ChunkSizeInBytes={1} activeDownloads={2} queued={3}",
                     MaxConcurrentDownloads, ChunkSizeInBytes, _activeDownloads,
                     _downloadQueue.size());
}

// --- requests ---

std::string VideoDownloadManager::GetVideoId(const std::string& url) const {
  return GetMD5::RemoveSpecialCharacters(url);
}

std::string VideoDownloadManager::GetFileExtension(const std::string& url) {
  if (url.empty()) return ".mp4";
  try {
    return media_names::VideoCacheExtension(url);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("获取文件扩展名时出错: ") + e.what());
    return ".mp4";
  }
}

const VideoDownloadManager::DownloadStatus* VideoDownloadManager::FindStatus(
    const std::string& videoId) const {
  auto it = _downloadStatus.find(videoId);
  return it == _downloadStatus.end() ? nullptr : &it->second;
}

void VideoDownloadManager::DownloadVideo(const std::string& url, CompletionCallback onComplete,
                                         ProgressCallback onProgress) {
  if (url.empty()) {
    engine::Log::Error("视频URL不能为空");
    if (onComplete) onComplete(false, std::nullopt);
    return;
  }
  EnsureFolders();
  const std::string videoId = GetVideoId(url);
  const std::string extension = GetFileExtension(url);
  const fs::path target = _cacheDirectory / (videoId + extension);
  const std::string name = videoId + extension;
  if (media_names::IsKioskOwnFileName(name) || media_names::HasPictureExtension(name)) {
    // The server chose the name: a video must not overwrite (or be taken for) one of the
    // kiosk's own files or a picture.
    engine::Log::Error("视频文件名不可用: " + url);
    if (onComplete) onComplete(false, std::nullopt);
    return;
  }

  if (_refusedIds.contains(videoId)) {
    engine::Log::Error("视频文件已被拒绝，本次运行不再下载: " + url);
    if (onComplete) onComplete(false, std::nullopt);
    return;
  }

  std::error_code exists_error;
  if (fs::exists(target, exists_error)) {
    bool length_failed = false;
    try {
      const uintmax_t length = fs::file_size(target);
      if (length >= 1) {
        if (onComplete) onComplete(true, target.string());
        return;
      }
      // An empty copy is deleted and the video downloaded; a failed deletion is its own fault
      // (not a failed length read) and the download goes on all the same.
      std::error_code remove_error;
      fs::remove(target, remove_error);
      if (remove_error) engine::Log::Error("删除空的缓存视频时出错: " + remove_error.message());
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("检查文件状态时出错: ") + e.what());
      length_failed = true;
    }
    if (length_failed) {
      try {
        if (fs::exists(target)) {
          if (IsValidVideoFile(target)) {
            engine::Log::Info("视频已缓存: " + target.string());
            if (onComplete) onComplete(true, target.string());
            return;
          }
          engine::Log::Warning("缓存的视频文件已损坏，重新下载: " + target.string());
          fs::remove(target);
        }
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("检查缓存文件时出错: ") + e.what());
      }
    }
  }

  if (onComplete) _downloadCallbacks[videoId].push_back(std::move(onComplete));
  if (onProgress) _progressCallbacks[videoId] = std::move(onProgress);
  if (_pendingIds.contains(videoId)) {
    // Joined to the request already queued or running; its status record goes on counting.
    _downloadStatus.try_emplace(videoId);
    return;
  }
  _pendingIds.insert(videoId);
  _downloadQueue.push_back(DownloadRequest{url, videoId, extension, 0});
  _downloadStatus[videoId] = DownloadStatus{};
  TryStartNextDownload();
}

void VideoDownloadManager::CancelDownload(const std::string& url) {
  const std::string videoId = GetVideoId(url);
  _downloadCallbacks.erase(videoId);
  _progressCallbacks.erase(videoId);
  _downloadStatus.erase(videoId);
}

void VideoDownloadManager::TryStartNextDownload() {
  if (_activeDownloads >= MaxConcurrentDownloads || _downloadQueue.empty()) return;
  if (!GetGameObject()->ActiveInHierarchy()) return;  // a routine would not start
  ++_activeDownloads;
  DownloadRequest request = std::move(_downloadQueue.front());
  _downloadQueue.pop_front();
  StartRoutine(DownloadVideoChunked(std::move(request)), "DownloadVideoChunked");
}

void VideoDownloadManager::Complete(const std::string& videoId, bool success,
                                    const std::optional<std::string>& path) {
  _pendingIds.erase(videoId);
  _progressCallbacks.erase(videoId);
  auto it = _downloadCallbacks.find(videoId);
  if (it == _downloadCallbacks.end()) return;
  // Taken out first: a callback may ask for the same video again.
  std::vector<CompletionCallback> waiting = std::move(it->second);
  _downloadCallbacks.erase(it);
  for (auto& callback : waiting) callback(success, path);
}

void VideoDownloadManager::ReportProgress(const std::string& videoId, int64_t done,
                                          int64_t length) {
  auto status = _downloadStatus.find(videoId);
  if (status == _downloadStatus.end()) return;
  status->second.DownloadedSize = done;
  if (length <= 0) return;
  const float fraction = static_cast<float>(done) / static_cast<float>(length);
  status->second.Progress = fraction;
  auto progress = _progressCallbacks.find(videoId);
  if (progress != _progressCallbacks.end() && progress->second) {
    ProgressCallback callback = progress->second;  // it may replace itself
    callback(fraction);
  }
}

// --- one attempt ---

engine::Routine VideoDownloadManager::DownloadVideoChunked(DownloadRequest request) {
  const fs::path partial = _tempDirectory / (request.VideoId + ".temp");
  const fs::path final_path = _cacheDirectory / (request.VideoId + request.Extension);
  const std::string& id = request.VideoId;
  int64_t length = -1;
  int64_t done = 0;

  std::error_code error;
  if (fs::exists(partial, error)) {
    try {
      done = static_cast<int64_t>(fs::file_size(partial));
      if (auto it = _downloadStatus.find(id); it != _downloadStatus.end()) {
        it->second.DownloadedSize = done;
      }
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("检查临时文件时出错: ") + e.what());
      done = 0;
    }
  }

  {
    engine::WebRequest head = engine::WebRequest::Head(request.Url);
    co_await head.SendAndWait();
    if (head.result() == engine::WebRequest::Result::kSuccess) {
      const int64_t content_length = ParseContentLength(head.GetResponseHeader("Content-Length"));
      if (content_length >= 0) {
        length = content_length;
        if (auto it = _downloadStatus.find(id); it != _downloadStatus.end()) {
          it->second.TotalSize = length;
        }
      }
    } else {
      engine::Log::Warning("无法获取文件大小: " + head.Error());
    }
  }

  if (length > 0 && done > length) {
    // More than the whole video: not a prefix of it. Start again from byte 0.
    DiscardFile(GetEngine(), partial, _tempDirectory);
    done = 0;
  }
  if (length > 0 && done >= length) {
    try {
      DiscardFile(GetEngine(), final_path, _tempDirectory);
      fs::rename(partial, final_path);
      if (auto it = _downloadStatus.find(id); it != _downloadStatus.end()) {
        it->second.IsCompleted = true;
        it->second.Progress = 1.0f;
      }
      Complete(id, true, final_path.string());
      --_activeDownloads;
      TryStartNextDownload();
      co_return;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("移动文件时出错: ") + e.what());
      done = 0;
    }
  }

  // Going on from byte 0 with bytes on disk (a failed length read or move): they are not a
  // prefix to append to, so the file is started again.
  bool start_fresh = done == 0;
  if (start_fresh) DiscardFile(GetEngine(), partial, _tempDirectory);
  uint64_t generation = _clearGeneration;

  bool ok = true;
  // In file order; the front is the next to check. A chunk goes to the file only after the one
  // before it ended whole, so the partial file is written by one transfer at a time, in order.
  std::deque<ChainedChunk> chain;
  // Without a length from HEAD the host may well be unreachable: one chunk is asked alone, and
  // the others are chained once it has answered.
  bool answered = false;
  while (done < length || length == -1) {
    const size_t ahead = length > 0 || answered ? kChunksAhead : 1;
    while (chain.size() < ahead) {
      const int64_t first =
          chain.empty() ? done : chain.back().first + static_cast<int64_t>(ChunkSizeInBytes);
      if (!chain.empty() && length > 0 && first >= length) break;
      engine::WebRequest next = engine::WebRequest::Get(request.Url);
      next.SetTimeoutSeconds(DownloadTimeoutSeconds);
      next.SetRequestHeader("Range", fmt::format("bytes={0}-{1}", first,
                                                 first + static_cast<int64_t>(ChunkSizeInBytes) - 1));
      // The body is written to the file on the network thread as it arrives. A 206 is bounded
      // by its range; a 200 carries the whole video, so it is bounded by the length HEAD
      // announced, and without one by the chunk that was asked for.
      next.SetDownloadFile(partial, /*append=*/!chain.empty() || !start_fresh);
      next.SetMaxFileBytes(length > 0 ? length : static_cast<int64_t>(ChunkSizeInBytes));
      int64_t expected = ChunkSizeInBytes;
      if (length > 0) expected = std::min(expected, length - first);
      engine::TransportStartCondition whole{
          .status_code = 206, .body_bytes = expected, .range_first_byte = first};
      if (chain.empty()) {
        next.Send();
      } else {
        next.SendAfter(chain.back().request, chain.back().whole);
      }
      chain.push_back(ChainedChunk{std::move(next), first, whole});
    }
    engine::WebRequest& chunk = chain.front().request;
    co_await chunk.SendAndWait();

    if (generation != _clearGeneration) {
      // ClearCache removed the partial file under this attempt: start it again from byte 0.
      chain.clear();  // aborts the chunks behind, whose bytes went to the removed file
      fs::remove(partial, error);
      generation = _clearGeneration;
      done = 0;
      start_fresh = true;
      continue;
    }

    const int code = chunk.ResponseCode();
    const bool succeeded = chunk.result() == engine::WebRequest::Result::kSuccess;
    if (!succeeded && code != 206 && code != 200) {
      engine::Log::Error("下载块失败: " + chunk.Error());
      ok = false;
      break;
    }
    const int64_t received = chunk.DownloadedBytes();
    if (chunk.result() == engine::WebRequest::Result::kDataProcessingError) {
      engine::Log::Error("写入文件时出错: " + chunk.Error());
      // What this answer wrote is not to be resumed from.
      if (chunk.ReplacedDownloadFile() || start_fresh) {
        DiscardFile(GetEngine(), partial, _tempDirectory);
      } else {
        fs::resize_file(partial, static_cast<uintmax_t>(done), error);
      }
      ok = false;
      break;
    }
    const int64_t asked = length > 0 ? std::min<int64_t>(ChunkSizeInBytes, length - done)
                                     : static_cast<int64_t>(ChunkSizeInBytes);
    if (code == 206 && received > asked) {
      // A range answer longer than the range asked for.
      fs::resize_file(partial, static_cast<uintmax_t>(done), error);
      engine::Log::Error(fmt::format("下载块失败: {0} bytes answered for a range of {1}", received, asked));
      ok = false;
      break;
    }
    // A whole-file answer cut off is not the whole file; a chunk that brought nothing would
    // ask for the same range for ever. Both count as a failed chunk.
    if (!succeeded && code == 200) {
      engine::Log::Error("下载块失败: " + chunk.Error());
      ok = false;
      break;
    }
    if (received == 0 && code != 200) {
      engine::Log::Error("下载块失败: " +
                         (chunk.Error().empty() ? fmt::format("HTTP {0} without a body", code)
                                                : chunk.Error()));
      ok = false;
      break;
    }
    if (code == 206 && ContentRangeStart(chunk.GetResponseHeader("Content-Range")) != done &&
        !chunk.GetResponseHeader("Content-Range").empty()) {
      // Bytes from elsewhere in the video were appended: cut them off again.
      fs::resize_file(partial, static_cast<uintmax_t>(done), error);
      engine::Log::Error("下载块失败: Content-Range " + chunk.GetResponseHeader("Content-Range") +
                         " does not start at byte " + std::to_string(done));
      ok = false;
      break;
    }
    if (code == 200 && length == -1) {
      length = received;
      if (auto it = _downloadStatus.find(id); it != _downloadStatus.end()) {
        it->second.TotalSize = length;
      }
    }
    // A 200 to a Range request replaced the file with the whole resource.
    if (chunk.ReplacedDownloadFile() || (start_fresh && code == 200)) {
      done = received;
    } else {
      done += received;
    }
    start_fresh = false;
    answered = true;
    const bool started_next = chunk.Meets(chain.front().whole);
    chain.pop_front();
    ReportProgress(id, done, length);
    if (code == 200 || (length > 0 && done >= length)) break;
    // A short or cut-off chunk did not start the ones behind it: chain again from `done`.
    if (!started_next) chain.clear();
  }
  // Whatever is still chained never started (each waits for a whole chunk before it).
  chain.clear();

  if (ok && length > 0) {
    std::error_code size_error;
    const auto on_disk = static_cast<int64_t>(fs::file_size(partial, size_error));
    if (size_error || on_disk != length) {
      // The finished file must be the length HEAD announced.
      engine::Log::Error(fmt::format("完成下载时出错: {0} bytes on disk, {1} announced", on_disk, length));
      DiscardFile(GetEngine(), partial, _tempDirectory);
      ok = false;
    }
  }
  if (ok) {
    bool valid = false;
    try {
      DiscardFile(GetEngine(), final_path, _tempDirectory);
      fs::rename(partial, final_path);
      valid = IsValidVideoFile(final_path);
      if (!valid) {
        engine::Log::Warning("下载的视频文件已损坏，重试: " + final_path.string());
        DiscardFile(GetEngine(), final_path, _tempDirectory);
      }
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("完成下载时出错: ") + e.what());
    }
    bool accepted = false;
    if (valid) co_await MeasureIndex(request, final_path, &accepted);
    if (!valid) {
      RetryDownload(request);
    } else if (accepted) {
      if (auto it = _downloadStatus.find(id); it != _downloadStatus.end()) {
        it->second.IsCompleted = true;
        it->second.Progress = 1.0f;
      }
      Complete(id, true, final_path.string());
      engine::Log::Info("视频下载成功: " + final_path.string());
    }
  } else {
    RetryDownload(request);
  }

  --_activeDownloads;
  TryStartNextDownload();
}

engine::Routine VideoDownloadManager::MeasureIndex(DownloadRequest request, fs::path path,
                                                  bool* accepted) {
  // A player opening the file would have libavformat build the whole index it declares. The
  // boxes are read on a worker: a fragmented file has many.
  auto measure = [path] { return engine::CheckVideoIndex(path); };
  engine::Completion<engine::VideoIndexCheck> measured = engine::RunOnWorker(GetEngine(), measure);
  const uint64_t generation = _clearGeneration;
  const engine::VideoIndexCheck index = co_await measured.Wait();
  if (generation != _clearGeneration) {
    // ClearCache took the file meanwhile.
    RetryDownload(request);
    co_return;
  }
  if (index.ok) {
    *accepted = true;
    co_return;
  }
  // The host would send the same bytes again: the video is refused for the rest of the run.
  engine::Log::Error("视频文件的索引过大，本次运行不再下载: " + request.Url + " (" + index.text + ")");
  DiscardFile(GetEngine(), path, _tempDirectory);
  _refusedIds.insert(request.VideoId);
  _downloadStatus.erase(request.VideoId);
  Complete(request.VideoId, false, std::nullopt);
}

void VideoDownloadManager::RetryDownload(DownloadRequest request) {
  ++request.RetryCount;
  if (request.RetryCount > MaxRetryCount) {
    engine::Log::Error("下载失败，已达到最大重试次数: " + request.Url);
    const std::string id = request.VideoId;
    _downloadStatus.erase(id);
    Complete(id, false, std::nullopt);
    return;
  }
  engine::Log::Info(fmt::format("重试下载 ({0}/{1}): {2}", request.RetryCount, MaxRetryCount,
                                request.Url));
  _downloadQueue.push_back(std::move(request));
}

bool VideoDownloadManager::IsValidVideoFile(const fs::path& path) {
  try {
    if (!fs::exists(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::array<std::uint8_t, 16> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    if (in.gcount() < static_cast<std::streamsize>(header.size())) return false;
    return media_names::IsVideoFile(header);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("验证视频文件时出错: ") + e.what());
    return false;
  }
}

// --- cache upkeep ---

engine::Routine VideoDownloadManager::CleanupCacheRoutine() {
  for (;;) {
    co_await engine::WaitSeconds(kCleanupIntervalSeconds);
    CleanupCacheNow();
  }
}

void VideoDownloadManager::CleanupCacheNow() {
  try {
    if (!fs::exists(_cacheDirectory)) return;
    const double now = GetEngine().clock().UnixTime();
    for (const fs::directory_entry& entry : fs::directory_iterator(_cacheDirectory)) {
      if (!entry.is_regular_file()) continue;  // "VideoTemp", "engine/" and the like stay
      const double age_days = (now - LastAccessUnixSeconds(entry.path())) / kSecondsPerDay;
      if (age_days > CacheExpirationDays) {
        fs::remove(entry.path());
        engine::Log::Info("删除过期缓存文件: " + entry.path().string());
      }
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("清理缓存时出错: ") + e.what());
  }
}

void VideoDownloadManager::ClearCache() {
  try {
    for (const fs::path& folder : {_cacheDirectory, _tempDirectory}) {
      if (folder.empty() || !fs::exists(folder)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) fs::remove(entry.path());
      }
    }
    ++_clearGeneration;
    engine::Log::Info("视频缓存已清除");
  } catch (const std::exception& e) {
    ++_clearGeneration;
    engine::Log::Error(std::string("清除缓存时出错: ") + e.what());
  }
}

int64_t VideoDownloadManager::GetCacheSize() {
  int64_t total = 0;
  try {
    if (_cacheDirectory.empty() || !fs::exists(_cacheDirectory)) return 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(_cacheDirectory)) {
      if (entry.is_regular_file()) total += static_cast<int64_t>(entry.file_size());
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("获取缓存大小时出错: ") + e.what());
  }
  return total;
}

}  // namespace kiosk
