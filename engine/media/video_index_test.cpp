#include "engine/media/video_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/testing/clip_writer.h"
#include "engine/testing/file_io.h"
#include "engine/testing/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string Be32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
  return bytes;
}

// One box: its size, its type and what it holds.
std::string Box(const char* type, const std::string& payload) {
  return Be32(static_cast<uint32_t>(payload.size() + 8)) + type + payload;
}

// A full box's payload: version and flags, then the fields.
std::string Full(const std::string& fields) { return Be32(0) + fields; }

std::string Clip(const testing::TempDir& dir) {
  testing::ClipSpec spec;  // 10 pictures
  std::string error;
  EXPECT_TRUE(testing::WriteClip(dir.File("clip.mp4"), spec, &error)) << error;
  return testing::ReadFile(dir.File("clip.mp4"));
}

TEST(VideoIndex, CountsWhatTheFileDeclaresWhereverTheReaderTakesItFrom) {
  testing::TempDir dir;
  const std::string clip = Clip(dir);
  const std::string ftyp = Box("ftyp", "isom" + Be32(0x200) + "isom");
  auto sizes = [](uint32_t count) { return Box("stsz", Full(Be32(1) + Be32(count))); };
  // An old-style sound track, indexed chunk by chunk: one duration of 1, 1000 chunks of
  // 4 billion samples each.
  const std::string chunkwise_sound = Box(
      "trak", Box("mdia", Box("hdlr", Full(Be32(0) + "soun" + std::string(12, '\0'))) +
                              Box("minf", Box("stbl", Box("stts", Full(Be32(1) + Be32(1000) + Be32(1))) +
                                                          Box("stsc", Full(Be32(1) + Be32(1) + Be32(0xFFFFFFFF) + Be32(1))) +
                                                          Box("stco", Full(Be32(1000) + std::string(4000, '\0'))) +
                                                          sizes(1)))));
  std::string many_boxes = ftyp;
  for (int i = 0; i < kMaxVideoBoxes; ++i) many_boxes += Box("free", "");

  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    uint64_t entries;  // when ok
  };
  const Case cases[] = {
      {"a written clip", clip, true, 10},
      {"a clip declaring 80 million samples", testing::WithDeclaredSamples(clip, 80'000'000), false, 0},
      {"at the bound", testing::WithDeclaredSamples(clip, kMaxVideoIndexEntries), true, kMaxVideoIndexEntries},
      {"one past the bound", testing::WithDeclaredSamples(clip, kMaxVideoIndexEntries + 1), false, 0},
      {"a table hidden in user data", ftyp + Box("moov", Box("trak", Box("udta", sizes(80'000'000)))), false, 0},
      {"fragments declaring 80 million samples",
       ftyp + Box("moov", Box("trak", sizes(0))) +
           Box("moof", Box("traf", Box("trun", Full(Be32(40'000'000))))) +
           Box("moof", Box("traf", Box("trun", Full(Be32(40'000'000))))),
       false, 0},
      {"sound cut into chunk pieces", ftyp + Box("moov", chunkwise_sound), false, 0},
      {"a compressed header", ftyp + Box("moov", Box("cmov", std::string(64, 'z'))), false, 0},
      {"more boxes than are ever read", many_boxes, false, 0},
      {"another container", "\x1A\x45\xDF\xA3" + std::string(2000, '\x42'), true, 0},
      {"an empty file", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty() && std::string(c.name) != "an empty file");
    const fs::path path = dir.File("case.mp4");
    testing::WriteFile(path, c.bytes);
    const VideoIndexCheck check = CheckVideoIndex(path);
    EXPECT_EQ(check.ok, c.ok) << check.text;
    if (c.ok) {
      EXPECT_EQ(check.entries, c.entries);
    } else {
      EXPECT_FALSE(check.text.empty());
    }
  }
  EXPECT_TRUE(CheckVideoIndex(dir.File("missing.mp4")).ok);
}

}  // namespace
}  // namespace engine
