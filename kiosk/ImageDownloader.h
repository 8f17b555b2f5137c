// The picture cache: turns a picture URL into a sprite from memory, from a disk copy in the
// data folder, or from the network (two attempts of 10 s), as fast as it can.
//
//   auto done = [this](std::shared_ptr<engine::Sprite> sprite, const std::string& name) {
//     image_->sprite = std::move(sprite);
//   };
//   auto failed = [](const std::string& error) { /* both attempts failed */ };
//   StartRoutine(kiosk::ImageDownloader::FastDownloadImage(url, done, failed));
//   // or, inside a routine:  co_await kiosk::ImageDownloader::FastDownloadImage(url, done, {});
//
// A memory or disk hit calls the completion inside the routine's first step (inside
// StartRoutine); a disk hit then checks the server's "Last-Modified" and refreshes the disk copy
// and the memory entry behind the caller's back. Each call ends in at most one callback: the
// completion, or the failure once both download attempts have failed. The disk copy is named
// after the URL's last path segment and always holds PNG data; a segment that is no plain file
// name (empty, ".", "..", or holding a backslash or NUL) gets no disk copy, only the memory one.
//
// The memory cache holds at most MemoryLimitBytes() of decoded pixels (512 MiB unless set):
// past it the least recently used entries are dropped (OnMemoryDropped names their URL); their
// disk copies stay, so the next request loads them again from disk.
//
// Lifetime and threading: a static class; the memory cache lives until the process ends and
// its textures are shared by every sprite made from them (never destroy one). The routines run
// on the main thread and belong to the component that starts them: destroying it aborts the
// request in flight and no callback is called after. Decoding a download, encoding it as PNG
// and writing the disk copy run on a worker thread; the cache and the events are touched only
// on the main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/routine.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"

namespace kiosk {

class ImageDownloader {
 public:
  using CompleteCallback =
      std::function<void(std::shared_ptr<engine::Sprite> sprite, const std::string& cacheFileName)>;
  using FailedCallback = std::function<void(const std::string& error)>;

  // An event with one text argument. Handlers may subscribe or unsubscribe while it is raised;
  // the change applies from the next raise.
  class TextEvent {
   public:
    using Handler = std::function<void(const std::string&)>;
    TextEvent() : last_id_(0) {}
    // Returns an id (never 0) for Unsubscribe.
    int Subscribe(Handler handler);
    void Unsubscribe(int id);
    void Raise(const std::string& text) const;

   private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_id_;
  };

  static constexpr int kDownloadTimeoutSeconds = 10;
  static constexpr int kMaxTries = 2;
  static constexpr double kRetryPauseSeconds = 1.0;

  ImageDownloader() = delete;

  // Raised with the failure message when a download gives up.
  static inline TextEvent OnDownloadFailed;
  // Raised with the URL whenever a picture is delivered or refreshed.
  static inline TextEvent OnDownloadCompleted;
  // Raised with the URL when its memory entry is dropped to keep within the memory bound.
  static inline TextEvent OnMemoryDropped;

  static constexpr size_t kDefaultMemoryLimitBytes = size_t{512} << 20;
  // Bound of the decoded pixels the memory cache holds; lowering it drops entries at once.
  static void SetMemoryLimitBytes(size_t bytes);
  static size_t MemoryLimitBytes() { return memory_limit_; }
  // Pixel bytes the memory cache holds now.
  static size_t MemoryBytes() { return memory_bytes_; }

  // Memory hit, else disk hit (then the refresh check), else download. Either callback may be
  // empty.
  static engine::Routine FastDownloadImage(std::string url, CompleteCallback onComplete = {},
                                           FailedCallback onFailed = {});
  // Rewrites the disk copy and the memory entry when the server's copy is newer than the file.
  // An empty path (no disk copy for this URL) does nothing.
  static engine::Routine CheckForUpdate(std::string url, std::filesystem::path cachePath);
  // Two attempts of 10 s, 1 s apart; writes the disk copy (unless `cachePath` is empty), fills
  // the memory cache and delivers.
  static engine::Routine DownloadNewImage(std::string url, CompleteCallback onComplete,
                                          FailedCallback onFailed, std::filesystem::path cachePath);

  static void ClearMemoryCache();
  // Forgets the URL's memory entry and deletes its disk copy when there is one.
  static void ClearCacheForUrl(const std::string& url);

  // The text after the URL's last "/" (the whole URL when it has none); a query stays in it.
  static std::string CacheFileName(std::string_view url);
  // False for a name that could leave the data folder or does not name a file in it.
  static bool IsSafeCacheFileName(std::string_view name);
  // Data folder / CacheFileName(url), or an empty path when the name is not safe or names
  // something other than a plain file that is not a video. Looks at the disk.
  static std::filesystem::path DiskCopyPath(std::string_view url);
  // Nothing, or a plain file that is not a video, is at `path`. Any thread may call it.
  static bool MayHoldPicture(const std::filesystem::path& path);
  // The memory entry of the URL, or null.
  static std::shared_ptr<engine::Texture> FindCachedTexture(const std::string& url);

 private:
  static void Deliver(const std::string& url, const std::shared_ptr<engine::Texture>& texture,
                      const CompleteCallback& onComplete);

  struct CachedTexture {
    std::shared_ptr<engine::Texture> texture;
    std::list<std::string>::iterator recency;  // position in _recentUse
    size_t bytes = 0;
  };
  // Stores (or replaces) the URL's entry as the most recently used, then keeps the bound.
  static void Remember(const std::string& url, std::shared_ptr<engine::Texture> texture);
  static void Forget(const std::string& url);
  static void KeepWithinBound();

  static inline std::unordered_map<std::string, CachedTexture> _textureCache;
  static inline std::list<std::string> _recentUse;  // most recent first
  static inline size_t memory_bytes_ = 0;
  static inline size_t memory_limit_ = kDefaultMemoryLimitBytes;
};

}  // namespace kiosk
