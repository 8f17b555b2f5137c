/*
 * Tests the picture codec from both sides: good PNG and JPEG data must decode to the expected
 * pixels, and damaged or oversized data must produce an error. The helpers make deterministic
 * pictures, compress them and then cut, patch or replace bytes, so each bad input has a known
 * defect. JPEG input is made directly with TurboJPEG, while PNG input comes from the codec's own
 * EncodePng. The hostile inputs sit in one table that a single loop runs through DecodePicture.
 */
#include "engine/image_codec.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture with detail everywhere, so that its compressed data is spread over the whole file
// and a cut anywhere lands inside the picture data.
Texture NoisyTexture(int width, int height, uint32_t seed) {
  // A fixed seed gives the same picture on every run, so a failure can be reproduced.
  std::mt19937 random(seed);
  Texture texture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // One draw feeds both red and alpha; halving it keeps alpha between 128 and 255, so no pixel
      // is fully transparent.
      const auto r = static_cast<uint8_t>(random());
      texture.SetPixel(x, y,
                       Rgba8{r, static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                             static_cast<uint8_t>(255 - r / 2)});
    }
  }
  return texture;
}

// Returns an empty vector when compression fails, which callers check or let the decoder refuse.
Bytes EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgba) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Pitch 0 means tightly packed rows of width * 4 bytes. With a null buffer and size 0, TurboJPEG
  // allocates the output itself, hence the tjFree below.
  const int rc = tjCompress2(handle, rgba.data(), width, 0, height, TJPF_RGBA, &jpeg, &size,
                             TJSAMP_420, 90, 0);
  Bytes out;
  if (rc == 0) out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(handle);
  return out;
}

Bytes Truncated(Bytes bytes, double fraction) {
  // The product is rounded down: 1001 bytes at 0.6 keep 600.
  bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
  return bytes;
}

void PutBigEndian32(Bytes& bytes, size_t at, uint32_t value) {
  // The shifts are 24, 16, 8 and 0, so 100000 (0x000186a0) is stored as 00 01 86 a0.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A valid PNG whose header, CRC included, claims another size than its data holds.
Bytes PngClaiming(uint32_t width, uint32_t height) {
  Bytes png = EncodePng(Texture(1, 1));
  // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  // A PNG chunk CRC covers the type and the data: 4 + 13 = 17 bytes from offset 12, ending just
  // before offset 29. It must be computed after both sizes are written, or the header would fail
  // on its checksum instead of on its size.
  PutBigEndian32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

// A valid JPEG whose frame header claims another size.
Bytes JpegClaiming(uint16_t width, uint16_t height) {
  Texture small(8, 8);
  Bytes jpeg = EncodeJpeg(8, 8, small.pixels());
  // The bound keeps jpeg[i + 8], the last byte patched below, inside the vector.
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {  // baseline frame: length, precision, h, w
      // Counting from the 0xff: marker 2 bytes, length 2, precision 1, so height starts at i + 5
      // and width at i + 7, high byte first. 65000 becomes fd e8.
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  // No baseline frame was found, so there is nothing to patch.
  return {};
}

Bytes Noise(Bytes prefix, size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  while (prefix.size() < size) prefix.push_back(static_cast<uint8_t>(random()));
  // A prefix already at least `size` bytes long comes back unchanged.
  return prefix;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
  // Unequal, odd sides help expose swapped dimensions or a wrong row stride.
  const Texture original = NoisyTexture(37, 19, 1);
  const Bytes png = EncodePng(original);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(DetectPictureFormat(png), PictureFormat::kPng);

  DecodeResult result = DecodePicture(png);
  // Stops the test here on failure, because the lines below dereference the texture.
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.texture->width(), 37);
  EXPECT_EQ(result.texture->height(), 19);
  EXPECT_EQ(result.texture->pixels(), original.pixels());
}

TEST(ImageCodec, EncodePngRefusesAnEmptyTexture) { EXPECT_TRUE(EncodePng(Texture()).empty()); }

TEST(ImageCodec, JpegDecodesToOpaqueRgba) {
  // Left half red, right half blue: survives lossy compression well enough to check.
  Texture source(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x)
      source.SetPixel(x, y, x < 16 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255});
  }
  const Bytes jpeg = EncodeJpeg(32, 16, source.pixels());
  ASSERT_FALSE(jpeg.empty());

  DecodeResult result = DecodePicture(jpeg);
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_EQ(result.texture->width(), 32);
  ASSERT_EQ(result.texture->height(), 16);
  // The samples at x = 2 and x = 29 keep clear of the colour seam at x = 16, where 4:2:0 chroma is
  // shared between neighbouring pixels and may blend.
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
  DecodeResult from_jpeg = DecodePicture(EncodeJpeg(24, 24, source.pixels()));
  ASSERT_TRUE(from_jpeg.ok()) << from_jpeg.error;
  DecodeResult from_png = DecodePicture(EncodePng(*from_jpeg.texture));
  ASSERT_TRUE(from_png.ok()) << from_png.error;
  // Compared with the decoded JPEG, not with the source: JPEG already changed the pixels, and the
  // PNG step must add no further change.
  EXPECT_EQ(from_png.texture->pixels(), from_jpeg.texture->pixels());
}

// One row of the table: an input, the limits to decode it under, and what the error must mention.
// The default error_part is empty, which find() locates at position 0 in every string, so such a
// row only requires some error.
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
  const Bytes jpeg = EncodeJpeg(64, 64, noisy.pixels());
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  const Bytes png_magic(png.begin(), png.begin() + 8);
  // The start-of-image marker, followed by the first byte of the next marker.
  const Bytes jpeg_magic = {0xff, 0xd8, 0xff};
  DecodeLimits tiny;
  // Both noisy pictures are 64 x 64, so each side exceeds 32 while the data itself is valid.
  tiny.max_width = 32;
  tiny.max_height = 32;
  DecodeLimits few_bytes;
  // 64 * 64 * 4 is 16384 bytes, so this limit of 16383 is one byte short and checks the exact
  // boundary.
  few_bytes.max_pixel_bytes = 64 * 64 * 4 - 1;

  // The last 12 bytes of a PNG are its end chunk: length, type and CRC of 4 bytes each, with no
  // data. The 8192 x 8192 claim stands for 268435456 bytes at 4 bytes a pixel.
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
    // Adds the row's name to any failure message from this pass of the loop.
    SCOPED_TRACE(c.name);
    const DecodeResult result = DecodePicture(c.bytes, c.limits);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.empty());
    EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
  }
  // The untouched inputs decode, so the failures above come from the damage alone.
  EXPECT_TRUE(DecodePicture(png).ok());
  EXPECT_TRUE(DecodePicture(jpeg).ok());
}

}  // namespace
}  // namespace engine
