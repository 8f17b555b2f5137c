/*
 * Stores servable content by request path and works out which bytes of it a request gets. The
 * three Add methods each describe a different byte source in a MediaEntry, and Put fills in the
 * shared attributes and stores it under mutex_. A reader takes a copy with Find, passes its size
 * and ignore_range to PlanRange, and fetches the planned offset and length with Read. Read is
 * static and works on the copy alone, so no lock is held during file access.
 */
#include "sim/media_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "sim/wire.h"

namespace sim {
namespace {

// Mixes a block number into 64 well-spread bits with wrapping unsigned arithmetic, so the same
// input gives the same block on any platform.
uint64_t SplitMix64(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The casts to unsigned char matter because isspace is undefined for negative char values.
std::string Trim(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

}  // namespace

// Computes a byte without producing those before it: offset 10 lies in block 1 as byte 2, so the
// block is shifted right by 16 bits. GeneratedBytes must use the same block formula and byte
// order, or the two would disagree.
uint8_t GeneratedByte(uint64_t seed, uint64_t offset) {
  uint64_t block = SplitMix64(seed * 0x100000001b3ULL + (offset / 8));
  return static_cast<uint8_t>(block >> ((offset % 8) * 8));
}

std::string GeneratedBytes(uint64_t seed, uint64_t offset, size_t length) {
  std::string out(length, '\0');
  size_t i = 0;
  while (i < length) {
    uint64_t pos = offset + i;
    uint64_t block = SplitMix64(seed * 0x100000001b3ULL + (pos / 8));
    // Only the first block can start in the middle. Offset 5 with length 10 takes bytes 5 to 7 of
    // block 0, then bytes 0 to 6 of block 1.
    for (uint64_t b = pos % 8; b < 8 && i < length; ++b, ++i) {
      out[i] = static_cast<char>(static_cast<uint8_t>(block >> (b * 8)));
    }
  }
  return out;
}

std::string GuessContentType(const std::string& path) {
  // Only the text after the last dot counts and case is ignored, so "a.b.MP4" is a video; a path
  // without a dot gets the generic type at the end.
  size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "mp4") return "video/mp4";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
  if (ext == "apk") return "application/vnd.android.package-archive";
  if (ext == "json") return "application/json";
  return "application/octet-stream";
}

// The last step of each Add method. It replaces an existing entry for the path as a whole,
// including changes made by SetLastModified or SetIgnoreRange.
void MediaStore::Put(const std::string& path, MediaEntry entry, const MediaOptions& options) {
  entry.content_type = options.content_type.empty() ? GuessContentType(path) : options.content_type;
  // The order sets the priority: an explicit option wins over the file's mtime already in the
  // entry, and a time still 0 becomes the current time.
  if (options.last_modified) entry.last_modified = *options.last_modified;
  if (entry.last_modified == 0) entry.last_modified = std::time(nullptr);
  entry.ignore_range = options.ignore_range;
  std::lock_guard lock(mutex_);
  entries_[path] = std::move(entry);
}

bool MediaStore::AddFile(const std::string& path, const std::string& file_path,
                         MediaOptions options) {
  struct stat st {};
  if (::stat(file_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  MediaEntry entry;
  entry.source = MediaEntry::Source::kFile;
  entry.file_path = file_path;
  // The size is fixed here, although Read opens the file later. If the file grows, the added bytes
  // are not served; if it shrinks, a Read past its new end fails.
  entry.size = static_cast<uint64_t>(st.st_size);
  entry.last_modified = st.st_mtime;
  Put(path, std::move(entry), options);
  return true;
}

void MediaStore::AddBytes(const std::string& path, std::string bytes, MediaOptions options) {
  MediaEntry entry;
  entry.source = MediaEntry::Source::kBytes;
  entry.size = bytes.size();
  // Copies of the entry share this immutable buffer, so Find stays cheap for large bodies and a
  // copy outlives Remove.
  entry.bytes = std::make_shared<const std::string>(std::move(bytes));
  Put(path, std::move(entry), options);
}

void MediaStore::AddGenerated(const std::string& path, uint64_t size, uint64_t seed,
                              MediaOptions options) {
  MediaEntry entry;
  entry.source = MediaEntry::Source::kGenerated;
  entry.size = size;
  entry.seed = seed;
  Put(path, std::move(entry), options);
}

bool MediaStore::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  return entries_.erase(path) > 0;
}

bool MediaStore::SetLastModified(const std::string& path, std::time_t when) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  if (it == entries_.end()) return false;
  it->second.last_modified = when;
  return true;
}

bool MediaStore::SetIgnoreRange(const std::string& path, bool ignore) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  if (it == entries_.end()) return false;
  it->second.ignore_range = ignore;
  return true;
}

std::optional<MediaEntry> MediaStore::Find(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MediaStore::Paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [path, entry] : entries_) out.push_back(path);
  return out;
}

bool MediaStore::Read(const MediaEntry& entry, uint64_t offset, size_t length, std::string* out) {
  // An offset equal to the size is allowed and reads nothing. This check also keeps the
  // subtraction on the next line from wrapping.
  if (offset > entry.size) return false;
  length = static_cast<size_t>(std::min<uint64_t>(length, entry.size - offset));
  switch (entry.source) {
    case MediaEntry::Source::kBytes:
      if (!entry.bytes) return false;
      out->assign(*entry.bytes, static_cast<size_t>(offset), length);
      return true;
    case MediaEntry::Source::kGenerated:
      *out = GeneratedBytes(entry.seed, offset, length);
      // Lays the prefix over the generated bytes only where the two overlap: with a 10-byte
      // prefix, a read from offset 8 replaces its first two bytes.
      for (uint64_t i = offset; i < entry.prefix.size() && i < offset + length; ++i) {
        (*out)[static_cast<size_t>(i - offset)] = entry.prefix[static_cast<size_t>(i)];
      }
      return true;
    case MediaEntry::Source::kFile: {
      std::ifstream in(entry.file_path, std::ios::binary);
      if (!in) return false;
      in.seekg(static_cast<std::streamoff>(offset));
      out->resize(length);
      in.read(out->data(), static_cast<std::streamsize>(length));
      // A short read counts as failure, though out already has the full length by then.
      return static_cast<size_t>(in.gcount()) == length;
    }
  }
  return false;
}

// Tests run from syntax to size: a malformed header falls back to the whole body, and only a
// well-formed range can give 416. For size 1000, "bytes=900-2000" gives offset 900, length 100 and
// "bytes 900-999/1000".
RangePlan PlanRange(const std::string& range_header, uint64_t size, bool ignore_range) {
  RangePlan whole{200, 0, size, ""};
  std::string range_text = Trim(range_header);
  if (ignore_range || range_text.empty()) return whole;
  constexpr std::string_view kPrefix = "bytes=";
  if (range_text.size() < kPrefix.size()) return whole;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(range_text[i])) != kPrefix[i]) return whole;
  }
  range_text = Trim(range_text.substr(kPrefix.size()));
  if (range_text.find(',') != std::string::npos) return whole;  // several ranges: whole body is allowed
  size_t dash = range_text.find('-');
  if (dash == std::string::npos) return whole;
  std::string first_text = Trim(range_text.substr(0, dash));
  std::string last_text = Trim(range_text.substr(dash + 1));
  auto digits = [](const std::string& t) {
    // At most 19 digits keeps the value below 2^64, so std::stoull cannot throw.
    return !t.empty() && t.size() <= 19 &&
           std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  RangePlan unsatisfiable{416, 0, 0, "bytes */" + std::to_string(size)};
  uint64_t first = 0;
  uint64_t last = 0;
  if (first_text.empty()) {
    // Suffix range: the last N bytes.
    if (!digits(last_text)) return whole;
    uint64_t n = std::stoull(last_text);
    if (n == 0 || size == 0) return unsatisfiable;
    // For size 1000, "-200" starts at 800; a suffix longer than the body starts at 0.
    first = n >= size ? 0 : size - n;
    last = size - 1;
  } else {
    if (!digits(first_text)) return whole;
    first = std::stoull(first_text);
    if (last_text.empty()) {
      // For an empty body size - 1 would wrap; the check below then answers 416, since no first
      // position is below 0.
      last = size == 0 ? 0 : size - 1;
    } else {
      if (!digits(last_text)) return whole;
      last = std::stoull(last_text);
      if (last < first) return whole;  // syntactically invalid: ignored
    }
    if (first >= size) return unsatisfiable;
    // Clamped before the length is computed, so a huge last position can neither overflow it nor
    // exceed the body.
    last = std::min(last, size - 1);
  }
  RangePlan plan;
  plan.status = 206;
  plan.offset = first;
  plan.length = last - first + 1;
  plan.content_range =
      "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
  return plan;
}

}  // namespace sim
