// Picture decoding (PNG, JPEG) into RGBA8 textures and PNG encoding, for pictures that come from
// the network or from disk copies and may therefore be broken or hostile.
//
//   engine::DecodeResult result = engine::DecodePicture(bytes, {});
//   if (!result.ok()) engine::Log::Warning("picture: " + result.error);
//   auto texture = std::make_shared<engine::Texture>(std::move(*result.texture));
//   std::vector<uint8_t> png = engine::EncodePng(*texture);   // empty on failure
//
// The format is taken from the first bytes, never from a file name. Sizes are checked against
// the limits from the header, before any pixel memory is allocated; a truncated or malformed
// picture is an error, never a crash or a read past the input.
//
// Lifetime and threading: plain functions without shared state; they may run on any thread
// (each call keeps its own decoder). The result holds its texture by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/media/texture.h"

namespace engine {

struct DecodeLimits {
  int max_width = 8192;
  int max_height = 8192;
  // Bytes of decoded RGBA8 pixels (width × height × 4).
  size_t max_pixel_bytes = size_t{64} << 20;
};

struct DecodeResult {
  std::optional<Texture> texture;  // empty on failure
  std::string error;               // empty on success
  bool Ok() const { return texture.has_value(); }
};

enum class PictureFormat { kUnknown, kPng, kJpeg };

// From the magic bytes at the start of `bytes`.
PictureFormat DetectPictureFormat(std::span<const uint8_t> bytes);

// Decodes a PNG or JPEG into an RGBA8 texture, top row first. Palette, grey, 16-bit and
// interlaced PNGs are converted; a picture without alpha becomes opaque.
DecodeResult DecodePicture(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

// How hard the encoder works at making the file small. kFast, for copies the kiosk writes for
// itself, takes a few times less CPU for files somewhat larger.
enum class PngEffort { kSmallest, kFast };

// PNG bytes of the texture's RGBA8 pixels (top row first); empty when the texture has no
// pixels or its pixel buffer does not match its size.
std::vector<uint8_t> EncodePng(const Texture& texture, PngEffort effort = PngEffort::kSmallest);

// The same bytes handed to `sink` piece by piece as they are made. A sink that returns false
// or throws (std::bad_alloc: out of memory) ends the encode, which then returns false.
using PngSink = std::function<bool(std::span<const uint8_t> bytes)>;
bool EncodePngTo(const Texture& texture, const PngSink& sink,
                 PngEffort effort = PngEffort::kSmallest);

}  // namespace engine
