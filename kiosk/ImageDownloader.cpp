#include "kiosk/ImageDownloader.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <system_error>

#include "engine/engine.h"
#include "engine/core/worker_reply.h"
#include "engine/media/image_codec.h"
#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "kiosk/MediaNames.h"

namespace kiosk {
namespace {

namespace fs = std::filesystem;

// Pictures come from the network: the decoder refuses oversized headers before allocating.
const engine::DecodeLimits kPictureLimits{};

// One decode (and, with a path, PNG encode and disk write) handed to a worker thread. Shared
// between the job and the waiting routine, so either may go first.
struct PictureWork {
  std::vector<uint8_t> body;
  fs::path cache_path;  // empty: no disk copy
  std::string name;
  // Results, read on the main thread after the hand-back.
  std::shared_ptr<engine::Texture> texture;  // null when the body did not decode
  std::string decode_error;
  std::string write_error;
};

// The file appears complete or not at all: a reader never sees half a picture, and two
// downloads of the same name cannot interleave their bytes.
bool WriteFileReplacing(const fs::path& path, const std::vector<uint8_t>& bytes,
                        std::string* error) {
  static std::atomic<uint64_t> counter{0};
  fs::path temp = path;
  temp += ".tmp" + std::to_string(++counter);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      *error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    *error = "cannot replace " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

void ProcessPicture(PictureWork& work) {
  engine::DecodeResult decoded = engine::DecodePicture(work.body, kPictureLimits);
  work.body = {};
  if (!decoded.Ok()) {
    work.decode_error = decoded.error;
    return;
  }
  work.texture = std::make_shared<engine::Texture>(std::move(*decoded.texture));
  work.texture->SetName(work.name);
  if (work.cache_path.empty()) return;
  // The disk copy is the kiosk's own: quick to make matters more than its size.
  const std::vector<uint8_t> png = engine::EncodePng(*work.texture, engine::PngEffort::kFast);
  if (png.empty()) {
    work.write_error = "PNG encoding failed";
    return;
  }
  WriteFileReplacing(work.cache_path, png, &work.write_error);
}

std::shared_ptr<PictureWork> MakeWork(std::span<const uint8_t> body, fs::path cache_path,
                                      std::string name) {
  auto work = std::make_shared<PictureWork>();
  work->body.assign(body.begin(), body.end());
  work->cache_path = std::move(cache_path);
  work->name = std::move(name);
  return work;
}

void LogWriteFailure(const PictureWork& work) {
  if (!work.write_error.empty()) {
    engine::Log::Warning("picture disk copy not written, kept in memory only: " + work.write_error);
  }
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Whether a picture's disk copy may be kept at its place and, when one is there, the picture
// it holds.
struct DiskCopy {
  bool usable = false;  // false: something else is there
  std::shared_ptr<engine::Texture> texture;  // null: no readable copy
};

DiskCopy LoadDiskCopy(const fs::path& path, const std::string& name) {
  DiskCopy copy;
  copy.usable = ImageDownloader::MayHoldPicture(path);
  if (!copy.usable) return copy;
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes) return copy;
  // A copy that does not decode is still delivered, as the small blank placeholder; a newer
  // server copy replaces it.
  copy.texture = std::make_shared<engine::Texture>(2, 2, name);
  engine::DecodeResult decoded = engine::DecodePicture(*bytes, kPictureLimits);
  if (decoded.Ok()) {
    *copy.texture = std::move(*decoded.texture);
    copy.texture->SetName(name);
  }
  return copy;
}

// An HTTP date (any of the three forms HTTP allows) as a point in time.
std::optional<std::chrono::system_clock::time_point> ParseHttpDate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const time_t seconds = curl_getdate(text.c_str(), nullptr);
  if (seconds == -1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace

int ImageDownloader::TextEvent::Subscribe(Handler handler) {
  handlers_.emplace_back(++last_id_, std::move(handler));
  return last_id_;
}

void ImageDownloader::TextEvent::Unsubscribe(int id) {
  std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

void ImageDownloader::TextEvent::Raise(const std::string& text) const {
  // A copy: a handler may change the subscriptions while we go through them.
  const auto handlers = handlers_;
  for (const auto& [id, handler] : handlers) {
    if (handler) handler(text);
  }
}

std::string ImageDownloader::CacheFileName(std::string_view url) {
  const size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool ImageDownloader::IsSafeCacheFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  // The server chooses the name: it must not land on the kiosk's own files nor on a video's.
  return !media_names::IsKioskOwnFileName(name) && !media_names::HasVideoExtension(name);
}

fs::path ImageDownloader::DiskCopyPath(std::string_view url) {
  const std::string name = CacheFileName(url);
  engine::Engine* engine = engine::Engine::Current();
  if (!IsSafeCacheFileName(name) || engine == nullptr) return {};
  fs::path path = engine->App().DataFolder() / name;
  return MayHoldPicture(path) ? path : fs::path();
}

bool ImageDownloader::MayHoldPicture(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::exists(status)) {
    // Only a plain file that is not a video (by its header) may be a picture's disk copy.
    if (!fs::is_regular_file(status)) return false;
    std::ifstream in(path, std::ios::binary);
    std::array<std::uint8_t, 16> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.gcount() == static_cast<std::streamsize>(head.size()) && media_names::IsVideoFile(head)) return false;
  }
  return true;
}

std::shared_ptr<engine::Texture> ImageDownloader::FindCachedTexture(const std::string& url) {
  const auto it = _textureCache.find(url);
  if (it == _textureCache.end()) return nullptr;
  _recentUse.splice(_recentUse.begin(), _recentUse, it->second.recency);
  return it->second.texture;
}

void ImageDownloader::Remember(const std::string& url, std::shared_ptr<engine::Texture> texture) {
  Forget(url);
  const size_t bytes = texture != nullptr ? texture->Pixels().size() : 0;
  _recentUse.push_front(url);
  _textureCache[url] = CachedTexture{std::move(texture), _recentUse.begin(), bytes};
  memory_bytes_ += bytes;
  KeepWithinBound();
}

void ImageDownloader::Forget(const std::string& url) {
  const auto it = _textureCache.find(url);
  if (it == _textureCache.end()) return;
  memory_bytes_ -= it->second.bytes;
  _recentUse.erase(it->second.recency);
  _textureCache.erase(it);
}

void ImageDownloader::KeepWithinBound() {
  // The entry just used stays even when it alone is over the bound: its caller shows it.
  while (memory_bytes_ > memory_limit_ && _recentUse.size() > 1) {
    const std::string url = _recentUse.back();
    Forget(url);
    OnMemoryDropped.Raise(url);
  }
}

void ImageDownloader::SetMemoryLimitBytes(size_t bytes) {
  memory_limit_ = bytes;
  KeepWithinBound();
}

void ImageDownloader::ClearMemoryCache() {
  _textureCache.clear();
  _recentUse.clear();
  memory_bytes_ = 0;
}

void ImageDownloader::ClearCacheForUrl(const std::string& url) {
  Forget(url);
  const fs::path path = DiskCopyPath(url);
  std::error_code ec;
  // Only a file: a name that happens to match a folder of ours must not take it away.
  if (!path.empty() && fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

void ImageDownloader::Deliver(const std::string& url,
                              const std::shared_ptr<engine::Texture>& texture,
                              const CompleteCallback& onComplete) {
  if (onComplete) onComplete(std::make_shared<engine::Sprite>(texture), CacheFileName(url));
  OnDownloadCompleted.Raise(url);
}

engine::Routine ImageDownloader::FastDownloadImage(std::string url, CompleteCallback onComplete,
                                                   FailedCallback onFailed) {
  if (const auto texture = FindCachedTexture(url)) {
    Deliver(url, texture, onComplete);
    co_return;
  }

  // Finding, reading and decoding the disk copy wait on the disk (and on the workers writing
  // other copies into the same folder): a worker does all three.
  engine::Engine& engine = *engine::Engine::Current();
  const std::string name = CacheFileName(url);
  fs::path cache_path;
  DiskCopy copy;
  if (IsSafeCacheFileName(name)) {
    cache_path = engine.App().DataFolder() / name;
    auto look = [cache_path, name] { return LoadDiskCopy(cache_path, name); };
    copy = co_await engine::RunOnWorker(engine, look).Wait();
    if (!copy.usable) cache_path.clear();
  }
  if (cache_path.empty()) {
    engine::Log::Warning("picture name is not one the kiosk may store, no disk copy is kept: " + url);
  } else if (copy.texture != nullptr) {
    Remember(url, copy.texture);
    Deliver(url, copy.texture, onComplete);
    co_await CheckForUpdate(url, cache_path);
    co_return;
  }
  // An unreadable disk copy counts as none, so the caller still hears back exactly once.
  co_await DownloadNewImage(std::move(url), std::move(onComplete), std::move(onFailed), cache_path);
}

engine::Routine ImageDownloader::DownloadNewImage(std::string url, CompleteCallback onComplete,
                                                  FailedCallback onFailed, fs::path cachePath) {
  int tries = 0;
  for (;;) {
    std::string error;
    {
      engine::WebRequest request = engine::WebRequest::Get(url);
      request.SetTimeoutSeconds(kDownloadTimeoutSeconds);
      co_await request.SendAndWait();
      if (request.result() == engine::WebRequest::Result::kSuccess) {
        const std::shared_ptr<PictureWork> work =
            MakeWork(request.Bytes(), cachePath, CacheFileName(url));
        // The job owns its work, so a routine destroyed meanwhile leaves nothing dangling.
        auto process = [work] { ProcessPicture(*work); };
        const auto processed = engine::RunOnWorker(*engine::Engine::Current(), process);
        co_await processed.Wait();
        if (work->texture != nullptr) {
          LogWriteFailure(*work);
          Remember(url, work->texture);
          Deliver(url, work->texture, onComplete);
          co_return;
        }
        error = work->decode_error;
      } else {
        error = request.Error();
      }
    }
    ++tries;
    if (tries < kMaxTries) {
      engine::Log::Warning(fmt::format("图片下载失败，正在重试({0}/{1}): {2}", tries, kMaxTries, error));
      co_await engine::WaitSeconds(kRetryPauseSeconds);
      continue;
    }
    const std::string message = fmt::format("图片下载失败(重试{0}次): {1}", tries, error + " " + url);
    engine::Log::Error(message);
    OnDownloadFailed.Raise(message);
    if (onFailed) onFailed(message);
    co_return;
  }
}

engine::Routine ImageDownloader::CheckForUpdate(std::string url, fs::path cachePath) {
  if (cachePath.empty()) co_return;
  std::optional<std::chrono::system_clock::time_point> server_time;
  {
    engine::WebRequest head = engine::WebRequest::Head(url);
    co_await head.SendAndWait();
    if (head.result() != engine::WebRequest::Result::kSuccess) co_return;
    server_time = ParseHttpDate(head.GetResponseHeader("Last-Modified"));
  }
  if (!server_time) co_return;
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(cachePath, ec);
  if (ec || *server_time <= std::chrono::file_clock::to_sys(written)) co_return;

  engine::WebRequest request = engine::WebRequest::Get(url);
  co_await request.SendAndWait();
  if (request.result() != engine::WebRequest::Result::kSuccess) co_return;
  const std::shared_ptr<PictureWork> work =
      MakeWork(request.Bytes(), cachePath, CacheFileName(url));
  auto process = [work] { ProcessPicture(*work); };
  const auto processed = engine::RunOnWorker(*engine::Engine::Current(), process);
  co_await processed.Wait();
  if (work->texture == nullptr) co_return;
  LogWriteFailure(*work);
  Remember(url, work->texture);
  OnDownloadCompleted.Raise(url);
}

}  // namespace kiosk
