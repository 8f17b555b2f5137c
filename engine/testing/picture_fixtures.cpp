/*
 * Builds pictures in memory, as textures or as encoded bytes. The two claiming functions encode a
 * tiny real picture and then overwrite its size fields, so the header names a size that the pixel
 * data does not have. Noise comes from a seeded generator, so equal arguments give equal pictures.
 */
#include "engine/testing/picture_fixtures.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <random>

#include "engine/media/image_codec.h"

namespace engine::testing {

namespace {

// Most significant byte first, as PNG stores numbers: 258 becomes 0, 0, 1, 2. The four bytes must
// already exist.
void PutBigEndian32(PictureBytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

PictureBytes SolidPng(int width, int height, Rgba8 colour) {
  Texture texture(width, height);
  texture.Fill(colour);
  return EncodePng(texture);
}

std::string SolidPngText(int width, int height, Rgba8 colour) {
  const PictureBytes png = SolidPng(width, height, colour);
  return std::string(png.begin(), png.end());
}

Texture NoisyTexture(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  Texture texture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red is the only random channel. Alpha follows it from 255 down to 128, while green and
      // blue are ramps that wrap every 64 pixels.
      const auto r = static_cast<uint8_t>(random());
      texture.SetPixel(x, y,
                       Rgba8{r, static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                             static_cast<uint8_t>(255 - r / 2)});
    }
  }
  return texture;
}

PictureBytes EncodeJpeg(const Texture& texture) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  // A null buffer with size 0 makes TurboJPEG allocate the output, hence tjFree below.
  unsigned long size = 0;
  const int rc = tjCompress2(handle, texture.Pixels().data(), texture.Width(), 0,
                             texture.Height(), TJPF_RGBA, &jpeg, &size, TJSAMP_420, 90, 0);
  PictureBytes out;
  if (rc == 0) out.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(handle);
  return out;
}

PictureBytes Truncated(PictureBytes bytes, double fraction) {
  // Rounds down: 101 bytes at 0.5 keep 50. A fraction above 1 would append zero bytes.
  bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
  return bytes;
}

PictureBytes PngClaiming(uint32_t width, uint32_t height) {
  PictureBytes png = EncodePng(Texture(1, 1));
  // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  // The CRC covers the chunk type and its 13 data bytes, 17 in all, so both sizes must be in place
  // first.
  PutBigEndian32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
  return png;
}

PictureBytes JpegClaiming(uint16_t width, uint16_t height) {
  PictureBytes jpeg = EncodeJpeg(Texture(8, 8));
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {  // baseline frame: length, precision, h, w
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  return {};
}

}  // namespace engine::testing
