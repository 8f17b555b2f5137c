/*
 * Pins the cache-name rules and the container test with tables of inputs and exact results. Stored
 * files are found again by these names, so a changed expectation here means existing cache files
 * are no longer matched.
 */
#include "kiosk/MediaNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kiosk/GetMD5.h"

namespace kiosk {
namespace {

TEST(MediaNamesTest, RemoveSpecialCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Slashes, colons, "?", "=" and "&" vanish without a substitute, as do spaces and every byte of
  // a non-ASCII character, so a name can come out empty.
  for (const Case& c : {Case{"https://cdn.x/v/clip-01.mp4?t=1&k=a_b", "httpscdn.xvclip-01.mp4t1ka_b"},
                        Case{"视频/é ~%", ""}, Case{"", ""}, Case{"Az09_.-", "Az09_.-"}}) {
    EXPECT_EQ(GetMD5::RemoveSpecialCharacters(c.in), c.out) << c.in;
  }
}

TEST(MediaNamesTest, FileExtensionEndsTheTextAsWritten) {
  struct Case {
    const char* in;
    const char* out;
  };
  // ".mp4" alone counts as an extension, while a final dot with nothing after it does not.
  for (const Case& c : {Case{"a/b.MP4", ".MP4"}, Case{"a/b", ""}, Case{"a.mp4?x=1", ""}, Case{"a.b.webm", ".webm"},
                        Case{"a/b.", ""}, Case{".mp4", ".mp4"}, Case{"a.tar-gz", ""}, Case{"", ""}}) {
    EXPECT_EQ(media_names::GetFileExtension(c.in), c.out) << c.in;
  }
}

TEST(MediaNamesTest, VideoCacheExtensionIsLowerCaseBeforeEndOrQuery) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The first match wins, so ".MKV" before the query beats ".avi" at its end. With no earlier
  // match, a dot inside the query can supply the extension, as in "v?f=a.flv".
  for (const Case& c : {Case{"https://h.com/a/Clip.MP4", ".mp4"}, Case{"https://h.com/a/clip.webm?sig=x1", ".webm"},
                        Case{"https://h.com/a/clip", ".mp4"}, Case{"", ".mp4"},
                        Case{"https://h.com/a/clip.MKV?x=y.avi", ".mkv"}, Case{"https://h.com/v?f=a.flv", ".flv"}}) {
    EXPECT_EQ(media_names::VideoCacheExtension(c.in), c.out) << c.in;
  }
}

TEST(MediaNamesTest, LookupAndStoredNamesAgreeOnlyForPlainLowerCaseEndings) {
  const std::string plain = "https://cdn.x/v/clip-01.mp4";
  EXPECT_EQ(media_names::CacheFileName(plain), "httpscdn.xvclip-01.mp4.mp4");
  EXPECT_EQ(media_names::VideoCacheFileName(plain), media_names::CacheFileName(plain));

  EXPECT_EQ(media_names::CacheFileName("https://cdn.x/v/C.MP4"), "httpscdn.xvC.MP4.MP4");
  EXPECT_EQ(media_names::VideoCacheFileName("https://cdn.x/v/C.MP4"), "httpscdn.xvC.MP4.mp4");
  // The text ends in "1" after "=", so the lookup name gets no extension, while the stored name
  // takes ".mp4" from before the "?".
  EXPECT_EQ(media_names::CacheFileName("https://cdn.x/c.mp4?t=1"), "httpscdn.xc.mp4t1");
  EXPECT_EQ(media_names::VideoCacheFileName("https://cdn.x/c.mp4?t=1"), "httpscdn.xc.mp4t1.mp4");
}

std::vector<std::uint8_t> Header(std::size_t size, std::size_t offset, const char* text) {
  // The filler byte occurs in none of the signatures, so only the text placed here can match.
  std::vector<std::uint8_t> bytes(size, 0xEE);
  for (std::size_t i = 0; text[i] != '\0' && offset + i < size; ++i) bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
  return bytes;
}

TEST(MediaNamesTest, IsVideoFileKnowsThreeContainers) {
  std::vector<std::uint8_t> riff_avi = Header(16, 0, "RIFF....AVI ");
  // WAVE shares the RIFF start, so only the tag at offset 8 tells the two apart.
  std::vector<std::uint8_t> riff_wave = Header(16, 0, "RIFF....WAVE");
  std::vector<std::uint8_t> ebml = Header(16, 0, "");
  ebml[0] = 0x1A;
  ebml[1] = 0x45;
  ebml[2] = 0xDF;
  ebml[3] = 0xA3;

  EXPECT_TRUE(media_names::IsVideoFile(Header(16, 4, "ftyp")));
  EXPECT_TRUE(media_names::IsVideoFile(Header(64, 4, "moov")));
  EXPECT_TRUE(media_names::IsVideoFile(ebml));
  EXPECT_TRUE(media_names::IsVideoFile(riff_avi));
  EXPECT_FALSE(media_names::IsVideoFile(riff_wave));
  // The tag fits, but the header is one byte short of the minimum.
  EXPECT_FALSE(media_names::IsVideoFile(Header(15, 4, "ftyp")));
  EXPECT_FALSE(media_names::IsVideoFile({}));
  EXPECT_FALSE(media_names::IsVideoFile(Header(16, 0, "ftyp")));
}

}  // namespace
}  // namespace kiosk
