// Pictures for tests: detailed ones that compress badly (so a cut lands inside the picture
// data), JPEG encoding, cut copies and well-formed headers that claim another size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/texture.h"

namespace engine::testing {

using PictureBytes = std::vector<uint8_t>;

Texture NoisyTexture(int width, int height, uint32_t seed);
// A PNG of one colour, as bytes and as the text of an HTTP answer body.
PictureBytes SolidPng(int width, int height, Rgba8 colour);
std::string SolidPngText(int width, int height, Rgba8 colour = Rgba8{255, 0, 0, 255});
PictureBytes EncodeJpeg(const Texture& texture);
PictureBytes Truncated(PictureBytes bytes, double fraction);
// A valid PNG whose header, CRC included, claims width x height pixels.
PictureBytes PngClaiming(uint32_t width, uint32_t height);
// A valid JPEG whose frame header claims width x height pixels.
PictureBytes JpegClaiming(uint16_t width, uint16_t height);

}  // namespace engine::testing
