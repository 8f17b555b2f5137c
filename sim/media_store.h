// The files the simulator serves as media and content: pictures, videos,
// update packages. Each is a byte source (a file on disk, bytes in memory, or
// deterministic pseudo-random bytes of a given size) with its own
// Last-Modified time and Range behaviour.
//
//   media.AddGenerated("/media/big.mp4", 12'000'000, /*seed=*/7, {.content_type = "video/mp4"});
//   media.AddFile("/media/clip.mp4", "/tmp/clip.mp4", {});
//   media.SetLastModified("/media/big.mp4", 1700000000);
//   media.SetIgnoreRange("/media/big.mp4", true);
//   std::string expected = sim::GeneratedBytes(7, 5242880, 100);
//
// Thread-safe: entries are looked up by server threads while tests change them;
// a lookup returns a copy (a file is opened afresh per request).
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct MediaOptions {
  std::string content_type;           // "" = guessed from the extension
  std::optional<std::time_t> last_modified;  // default: the file's mtime, else the time of adding
  bool ignore_range = false;          // answer 200 with the whole body even to a Range request
};

struct MediaEntry {
  enum class Source { kFile, kBytes, kGenerated };
  Source source = Source::kBytes;
  std::string file_path;                      // kFile
  std::shared_ptr<const std::string> bytes;   // kBytes
  uint64_t seed = 0;                          // kGenerated
  std::string prefix;                         // kGenerated: the first bytes, replacing the stream's
  uint64_t size = 0;
  std::string content_type;
  std::time_t last_modified = 0;
  bool ignore_range = false;
};

// Byte i of the generated stream with `seed` (splitmix64 of the 8-byte block).
uint8_t GeneratedByte(uint64_t seed, uint64_t offset);
std::string GeneratedBytes(uint64_t seed, uint64_t offset, size_t length);

// MIME type by file extension ("video/mp4", "image/png", ...).
std::string GuessContentType(const std::string& path);

class MediaStore {
 public:
  // Paths are request paths with a leading "/", decoded ("/media/a.mp4").
  // Returns false when the file cannot be read.
  bool AddFile(const std::string& path, const std::string& file_path, MediaOptions options = {});
  void AddBytes(const std::string& path, std::string bytes, MediaOptions options = {});
  void AddGenerated(const std::string& path, uint64_t size, uint64_t seed, MediaOptions options = {});
  bool Remove(const std::string& path);
  bool SetLastModified(const std::string& path, std::time_t when);
  bool SetIgnoreRange(const std::string& path, bool ignore);

  std::optional<MediaEntry> Find(const std::string& path) const;
  std::vector<std::string> Paths() const;

  // Reads `length` bytes from `offset` of the entry into out (which is
  // resized); false when the source cannot be read.
  static bool Read(const MediaEntry& entry, uint64_t offset, size_t length, std::string* out);

 private:
  void Put(const std::string& path, MediaEntry entry, const MediaOptions& options);

  mutable std::mutex mutex_;
  std::map<std::string, MediaEntry> entries_;
};

// What a GET or HEAD of a media entry answers, given its Range header.
struct RangePlan {
  int status = 200;        // 200, 206 or 416
  uint64_t offset = 0;     // first byte sent
  uint64_t length = 0;     // bytes sent
  std::string content_range;  // "" for 200
};

// Plans the answer for `range_header` ("" when none) on a body of `size` bytes.
// A header that is not a single "bytes=" range is ignored (200, whole body), as
// RFC 7233 allows; a first position at or beyond the end is 416 with "bytes */size".
RangePlan PlanRange(const std::string& range_header, uint64_t size, bool ignore_range);

}  // namespace sim
