/*
 * Checks the picture codec end to end: textures are encoded to PNG or JPEG, decoded again with
 * DecodePicture and compared exactly where the format is lossless. Failure is tested from both
 * sides, with sinks that throw or refuse while a PNG is being written, and with a table of
 * damaged, oversized or random inputs that must each fail with an error text.
 */
#include "engine/media/image_codec.h"

#include "engine/testing/picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

using testing::EncodeJpeg;
using testing::JpegClaiming;
using testing::NoisyTexture;
using testing::PngClaiming;
using testing::Truncated;


// The fixed seed gives the same bytes on each run, so a failure can be repeated. The prefix stays
// in front and counts towards the size: 8 signature bytes and a size of 4096 leave 4088 random
// ones.
Bytes Noise(Bytes prefix, size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  while (prefix.size() < size) prefix.push_back(static_cast<uint8_t>(random()));
  return prefix;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAtEitherEffort) {
  // Odd, unequal sides would expose a swapped width and height or a row length that was rounded
  // up.
  const Texture original = NoisyTexture(37, 19, 1);
  for (PngEffort effort : {PngEffort::kSmallest, PngEffort::kFast}) {
    const Bytes png = EncodePng(original, effort);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(DetectPictureFormat(png), PictureFormat::kPng);

    DecodeResult result = DecodePicture(png);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.texture->Width(), 37);
    EXPECT_EQ(result.texture->Height(), 19);
    EXPECT_EQ(result.texture->Pixels(), original.Pixels());
  }
}

TEST(ImageCodec, EncodePngRefusesAnEmptyTexture) { EXPECT_TRUE(EncodePng(Texture()).empty()); }

// Running out of memory mid-encode fails the encode and leaves no exception caught behind
// (the error jump once left the handler it was raised in).
TEST(ImageCodec, PngEncodeOutOfMemoryFailsCleanly) {
  const Texture original = NoisyTexture(64, 64, 2);
  // A budget of 0 fails on the first byte; the others let up to 100 or 4000 bytes through first.
  // The PNG has to be longer than 4000 bytes for the last case to throw.
  for (size_t fail_after : {size_t{0}, size_t{100}, size_t{4000}}) {
    SCOPED_TRACE(fail_after);
    size_t kept = 0;
    const PngSink sink = [&](std::span<const uint8_t> bytes) -> bool {
      if (kept + bytes.size() > fail_after) throw std::bad_alloc();
      kept += bytes.size();
      return true;
    };
    EXPECT_FALSE(EncodePngTo(original, sink));
    // current_exception() is null when no handler is active on this thread, so a bad_alloc still
    // counted as being handled would show here.
    EXPECT_EQ(std::current_exception(), nullptr);
  }
  const PngSink refusing = [](std::span<const uint8_t>) { return false; };
  EXPECT_FALSE(EncodePngTo(original, refusing));
  EXPECT_FALSE(EncodePng(original).empty());  // and encoding still works afterwards
}

TEST(ImageCodec, JpegDecodesToOpaqueRgba) {
  // Left half red, right half blue: survives lossy compression well enough to check.
  Texture source(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x)
      source.SetPixel(x, y, x < 16 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255});
  }
  const Bytes jpeg = EncodeJpeg(source);
  ASSERT_FALSE(jpeg.empty());

  DecodeResult result = DecodePicture(jpeg);
  ASSERT_TRUE(result.Ok()) << result.error;
  ASSERT_EQ(result.texture->Width(), 32);
  ASSERT_EQ(result.texture->Height(), 16);
  // Columns 2 and 29 are each 14 pixels away from the other colour, where the lossy edge matters
  // least.
  const Rgba8 left = result.texture->GetPixel(2, 8);
  const Rgba8 right = result.texture->GetPixel(29, 8);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 60);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 60);
  EXPECT_EQ(left.a, 255);
}

TEST(ImageCodec, JpegConvertedToPngReadsBack) {
  // The picture cache stores every download as PNG, whatever the source format.
  const Texture source = NoisyTexture(24, 24, 2);
  DecodeResult from_jpeg = DecodePicture(EncodeJpeg(source));
  ASSERT_TRUE(from_jpeg.Ok()) << from_jpeg.error;
  // The PNG is compared with the decoded JPEG, not with the source, because JPEG has already
  // changed the pixels by then.
  DecodeResult from_png = DecodePicture(EncodePng(*from_jpeg.texture));
  ASSERT_TRUE(from_png.Ok()) << from_png.error;
  EXPECT_EQ(from_png.texture->Pixels(), from_jpeg.texture->Pixels());
}

struct HostileCase {
  const char* name;
  Bytes bytes;
  DecodeLimits limits;
  // Part of the error text; "limit" shows the size was refused before any pixels were allocated.
  const char* error_part = "";
};

TEST(ImageCodec, HostileInputIsAnErrorWithoutCrashOrHugeAllocation) {
  const Texture noisy = NoisyTexture(64, 64, 3);
  const Bytes png = EncodePng(noisy);
  const Bytes jpeg = EncodeJpeg(noisy);
  // The slices below need real data: begin() + 8 on an empty vector is undefined.
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  const Bytes png_magic(png.begin(), png.begin() + 8);
  const Bytes jpeg_magic = {0xff, 0xd8, 0xff};
  DecodeLimits tiny;
  tiny.max_width = 32;
  tiny.max_height = 32;
  DecodeLimits few_bytes;
  // One byte less than the 64 x 64 picture needs: 16383 against 16384.
  few_bytes.max_pixel_bytes = 64 * 64 * 4 - 1;

  // The end chunk cut from the PNG is 12 bytes long: length, type and checksum of four bytes each,
  // and no data. 8192 x 8192 pixels take 268435456 bytes although both sides are below
  // Texture::kMaxSide.
  const HostileCase cases[] = {
      {"empty", {}, {}},
      {"random bytes", Noise({}, 4096, 4), {}},
      {"PNG signature then noise", Noise(png_magic, 4096, 5), {}},
      {"JPEG marker then noise", Noise(jpeg_magic, 4096, 6), {}},
      {"PNG cut in its picture data", Truncated(png, 0.6), {}},
      {"PNG cut inside its header", Truncated(png, 0.01), {}},
      {"PNG without its end chunk", Bytes(png.begin(), png.end() - 12), {}},
      {"JPEG cut in its picture data", Truncated(jpeg, 0.6), {}},
      {"JPEG cut inside its header", Truncated(jpeg, 0.05), {}},
      {"PNG claiming 100000 x 100000", PngClaiming(100000, 100000), {}, "limit"},
      {"PNG claiming 8192 x 8192 (over the byte limit)", PngClaiming(8192, 8192), {}, "limit"},
      {"PNG claiming 0 x 0", PngClaiming(0, 0), {}},
      {"JPEG claiming 65000 x 65000", JpegClaiming(65000, 65000), {}, "limit"},
      {"JPEG claiming 8000 x 8000 (over the byte limit)", JpegClaiming(8000, 8000), {}, "limit"},
      {"PNG over the caller's side limit", png, tiny, "limit"},
      {"JPEG over the caller's side limit", jpeg, tiny, "limit"},
      {"PNG over the caller's byte limit", png, few_bytes, "limit"},
      {"JPEG over the caller's byte limit", jpeg, few_bytes, "limit"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = DecodePicture(c.bytes, c.limits);
    EXPECT_FALSE(result.Ok());
    EXPECT_FALSE(result.error.empty());
    EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
  }
  // The untouched inputs decode, so the failures above come from the damage alone.
  EXPECT_TRUE(DecodePicture(png).Ok());
  EXPECT_TRUE(DecodePicture(jpeg).Ok());
}

}  // namespace
}  // namespace engine
