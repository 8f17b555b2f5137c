#include "engine/media/video_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t Tag(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint64_t Be64(const uint8_t* p) { return static_cast<uint64_t>(Be32(p)) << 32 | Be32(p + 4); }

// Boxes nest a handful deep in any real file; deeper ones are not looked into.
constexpr int kMaxDepth = 12;
// An old-style sound track is indexed by chunk, each chunk cut into pieces; a piece holds at
// least this many samples unless its sample entry says how many make one frame.
constexpr uint64_t kFewestSamplesPerPiece = 160;
constexpr uint32_t kMaxChunkRuns = 1 << 16;

class File {
 public:
  explicit File(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      size_ = static_cast<uint64_t>(info.st_size);
    }
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  uint64_t Size() const { return size_; }
  // Exactly `count` bytes at `at`, or false.
  bool Read(uint64_t at, void* out, size_t count) const {
    auto* bytes = static_cast<uint8_t*>(out);
    while (count > 0) {
      const ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      at += static_cast<uint64_t>(got);
      count -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

struct Box {
  uint32_t type = 0;
  uint64_t payload = 0;  // first byte after the header
  uint64_t end = 0;
};

struct Track {
  uint32_t handler = 0;
  uint64_t samples = 0;         // of its sample-size tables
  uint32_t durations = 0;       // entries of its sample-duration table
  uint32_t first_duration = 0;
  uint64_t chunks = 0;          // chunk offsets its box holds
  uint64_t runs_at = 0;         // sample-to-chunk entries: where and how many
  uint32_t runs = 0;
  uint32_t samples_per_frame = 0;  // from a sound sample entry that states it
};

class Walker {
 public:
  explicit Walker(const File& file) : file_(file) {}

  // False once the file is refused (Text() says why).
  bool Walk(uint64_t begin, uint64_t end, int depth) {
    if (depth > kMaxDepth) return true;
    Box box;
    for (uint64_t at = begin; Next(at, end, box); at = box.end) {
      if (!Visit(box, depth)) return false;
    }
    return text_.empty();
  }

  // The entries the reader would build for what was walked; false when the file is refused.
  bool Total(uint64_t& total) {
    total = loose_samples_;
    for (const Track& track : tracks_) {
      uint64_t entries = track.samples;
      // The reader's rule for an old-style sound track is one duration, of 1. Whether it takes
      // the track for sound may also follow from its sample entry: the larger count holds.
      if (track.durations == 1 && track.first_duration == 1) {
        uint64_t pieces = 0;
        if (!ChunkPieces(track, pieces)) return false;
        entries = std::max(entries, pieces);
      }
      total += entries;
      if (total > kMaxVideoIndexEntries) return true;
    }
    return true;
  }

  const std::string& Text() const { return text_; }

 private:
  // The box at `at` within `end`, clipped to it; false at the end or at a broken header (where
  // the reader stops too).
  bool Next(uint64_t at, uint64_t end, Box& box) {
    if (at > end || end - at < 8) return false;
    if (++boxes_ > kMaxVideoBoxes) {
      text_ = fmt::format("more than {} boxes", kMaxVideoBoxes);
      return false;
    }
    uint8_t head[16];
    if (!file_.Read(at, head, 8)) return false;
    uint64_t size = Be32(head);
    uint64_t header = 8;
    if (size == 1) {
      if (end - at < 16 || !file_.Read(at + 8, head + 8, 8)) return false;
      size = Be64(head + 8);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header) return false;
    box.type = Be32(head + 4);
    box.payload = at + header;
    box.end = at + std::min(size, end - at);
    return true;
  }

  bool ReadPayload(const Box& box, uint64_t offset, uint8_t* out, size_t count) const {
    return box.end - box.payload >= offset + count && file_.Read(box.payload + offset, out, count);
  }

  Track* Current() { return tracks_.empty() ? nullptr : &tracks_.back(); }

  void AddSamples(uint32_t count) {
    if (Track* track = Current()) {
      track->samples += count;
    } else {
      loose_samples_ += count;
    }
  }

  bool Visit(const Box& box, int depth) {
    uint8_t b[16];
    Track* track = Current();
    switch (box.type) {
      // Every box the reader looks into for further boxes (a sample table may sit in any).
      case Tag("moov"):
      case Tag("mdia"):
      case Tag("minf"):
      case Tag("stbl"):
      case Tag("edts"):
      case Tag("dinf"):
      case Tag("udta"):
      case Tag("mvex"):
      case Tag("tref"):
      case Tag("sinf"):
      case Tag("schi"):
      case Tag("wave"):
      case Tag("moof"):
      case Tag("traf"):
        return Walk(box.payload, box.end, depth + 1);
      case Tag("trak"):
        tracks_.emplace_back();
        return Walk(box.payload, box.end, depth + 1);
      case Tag("meta"):  // a full box: its version and flags come first
        return Walk(box.payload + std::min<uint64_t>(4, box.end - box.payload), box.end, depth + 1);
      case Tag("stsd"):
        return SampleEntries(box, depth + 1);
      case Tag("cmov"):
        // Its sample tables would only be seen after inflating it, as the reader does.
        text_ = "a compressed movie header";
        return false;
      case Tag("hdlr"):
        // As the reader: only the kinds of media it knows change the track's kind.
        if (track != nullptr && ReadPayload(box, 0, b, 12)) {
          const uint32_t kind = Be32(b + 8);
          if (kind == Tag("vide") || kind == Tag("soun") || kind == Tag("m1a ")) {
            track->handler = kind == Tag("vide") ? kind : Tag("soun");
          }
        }
        return true;
      case Tag("stsz"):
      case Tag("stz2"):
        if (ReadPayload(box, 0, b, 12)) AddSamples(Be32(b + 8));
        return true;
      case Tag("trun"):
        if (ReadPayload(box, 0, b, 8)) loose_samples_ += Be32(b + 4);
        return true;
      case Tag("stts"):
        if (track != nullptr && ReadPayload(box, 0, b, 8)) {
          track->durations = Be32(b + 4);
          if (track->durations > 0 && ReadPayload(box, 8, b + 8, 8)) {
            track->first_duration = Be32(b + 12);
          }
        }
        return true;
      case Tag("stco"):
      case Tag("co64"):
        if (track != nullptr && ReadPayload(box, 0, b, 8)) {
          const uint64_t held = (box.end - box.payload - 8) / (box.type == Tag("co64") ? 8 : 4);
          track->chunks = std::min<uint64_t>(Be32(b + 4), held);
        }
        return true;
      case Tag("stsc"):
        if (track != nullptr && ReadPayload(box, 0, b, 8)) {
          track->runs_at = box.payload + 8;
          const uint64_t held = (box.end - box.payload - 8) / 12;
          track->runs = static_cast<uint32_t>(std::min<uint64_t>(Be32(b + 4), held));
        }
        return true;
      default:
        return true;
    }
  }

  // The sample entries of a track: after each entry's own fields come further boxes, which
  // the reader reads as it reads any other.
  bool SampleEntries(const Box& stsd, int depth) {
    Track* track = Current();
    if (track == nullptr || depth > kMaxDepth) return true;
    Box entry;
    for (uint64_t at = stsd.payload + 8; Next(at, stsd.end, entry); at = entry.end) {
      // The fields of a picture entry, or of a sound entry of its version; a track of no
      // known kind may be taken for either from its entry, so both are looked at.
      uint64_t fields[2] = {0, 0};
      if (track->handler != Tag("soun")) fields[0] = 78;
      uint8_t b[36];
      if (track->handler != Tag("vide") && ReadPayload(entry, 0, b, sizeof b)) {
        const uint16_t version = Be16(b + 8);
        fields[1] = version == 1 ? 44 : version == 2 ? 64 : 28;
        if (version == 1) track->samples_per_frame = Be32(b + 28);
        if (version == 2 && ReadPayload(entry, 60, b, 4)) track->samples_per_frame = Be32(b);
      }
      for (const uint64_t skip : fields) {
        if (skip == 0 || skip >= entry.end - entry.payload) continue;
        if (!Walk(entry.payload + skip, entry.end, depth + 1)) return false;
      }
    }
    return text_.empty();
  }

  // The pieces the reader cuts an old-style sound track's chunks into.
  bool ChunkPieces(const Track& track, uint64_t& pieces) {
    pieces = 0;
    if (track.runs > kMaxChunkRuns) {
      text_ = fmt::format("{} sample-to-chunk runs", track.runs);
      return false;
    }
    std::vector<uint8_t> runs(static_cast<size_t>(track.runs) * 12);
    if (runs.empty() || !file_.Read(track.runs_at, runs.data(), runs.size())) return true;
    const uint32_t per_frame = track.samples_per_frame;
    uint64_t per_piece = kFewestSamplesPerPiece;
    if (per_frame >= kFewestSamplesPerPiece) {
      per_piece = per_frame;
    } else if (per_frame > 1) {
      per_piece = (1024 / per_frame) * per_frame;
    } else if (per_frame == 1) {
      per_piece = 1024;
    }
    // A broken run takes the count of a later one when the reader mends the table: each run is
    // counted with the largest count from it on.
    uint64_t largest = 0;
    for (uint32_t i = track.runs; i-- > 0;) {
      const uint8_t* run = runs.data() + static_cast<size_t>(i) * 12;
      largest = std::max<uint64_t>(largest, Be32(run + 4));
      const uint64_t first = Be32(run);
      const uint64_t next = i + 1 < track.runs ? Be32(run + 12) : track.chunks + 1;
      const uint64_t chunks = next > first ? next - first : 1;
      pieces += std::min<uint64_t>(chunks, track.chunks) * ((largest + per_piece - 1) / per_piece);
      if (pieces > kMaxVideoIndexEntries) return true;
    }
    return true;
  }

  const File& file_;
  int boxes_ = 0;
  std::vector<Track> tracks_;
  uint64_t loose_samples_ = 0;  // fragment runs, and tables outside any track
  std::string text_;
};

}  // namespace

VideoIndexCheck CheckVideoIndex(const fs::path& path) {
  VideoIndexCheck result;
  const File file(path);
  Walker walker(file);
  uint64_t total = 0;
  if (!walker.Walk(0, file.Size(), 0) || !walker.Total(total)) {
    result.text = walker.Text();
    return result;
  }
  result.entries = total;
  if (total > kMaxVideoIndexEntries) {
    result.text =
        fmt::format("an index of {} entries or more (at most {})", total, kMaxVideoIndexEntries);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace engine
