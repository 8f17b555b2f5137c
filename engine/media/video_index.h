// How large an index a video file makes the container reader build, read from the file's box
// headers before the reader is let at it.
//
//   engine::VideoIndexCheck check = engine::CheckVideoIndex(path);
//   if (!check.ok) { ...check.text... }   // refuse the file: opening it would build that index
//
// An MP4/MOV file states how many samples each track has, and libavformat allocates and fills
// one index entry per sample while it opens the file, however few bytes the file holds: a
// 48 KB file that declares 80 million samples of a fixed size costs gigabytes. No option of the
// reader bounds this, so the counts are added up here the way the reader builds its index
// (a sample table per track, the runs of the fragments, chunk-wise for old-style sound) from
// the boxes the reader takes them from, and a file over kMaxVideoIndexEntries is refused; so is
// one that hides its index in a compressed header, or that is made of more than kMaxVideoBoxes
// boxes. Other containers carry their index entries as bytes of their own, so theirs is
// bounded by their size: such a file passes after its first box header.
//
// Lifetime and threading: a plain function, any thread. It reads the headers of the boxes on
// the way to the sample tables, a few hundred bytes for a usual file, and never the pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// Far beyond a preview or an advertisement (an hour at 60 pictures a second with its sound
// track is under 400,000), and a few tens of MB of index at most.
inline constexpr uint64_t kMaxVideoIndexEntries = 1'000'000;
inline constexpr int kMaxVideoBoxes = 1 << 16;

struct VideoIndexCheck {
  bool ok = false;
  std::string text;      // why not, when refused
  uint64_t entries = 0;  // the index entries the file declares, as far as it was read
};

// A file that cannot be opened passes: what it holds is for the reader to find out.
VideoIndexCheck CheckVideoIndex(const std::filesystem::path& path);

}  // namespace engine
