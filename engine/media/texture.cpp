/*
 * Keeps a texture's sides, its pixel bytes and its version in step. Both ways of giving it a size
 * go through ValidSides before the sides or pixels change, and the pixel writers take a fresh
 * version after writing.
 */
#include "engine/media/texture.h"

#include <fmt/format.h>

#include <atomic>
#include <stdexcept>

namespace engine {

// Relaxed order is enough: threads need distinct numbers here, not an order between their pixel
// writes. Counting from 1 leaves 0 free as a value no texture has.
uint64_t Texture::NextVersion() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool Texture::ValidSides(int width, int height) {
  return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide;
}

Texture::Texture(int width, int height, std::string name) : name_(std::move(name)) {
  if (!ValidSides(width, height)) {
    throw std::invalid_argument(fmt::format("texture size {} x {} out of range", width, height));
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

bool Texture::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (!ValidSides(width, height)) return false;
  if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  version_ = NextVersion();
  return true;
}

Rgba8 Texture::GetPixel(int x, int y) const {
  if (!Contains(x, y)) return {};
  const uint8_t* p = &pixels_[Offset(x, y)];
  return {p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, Rgba8 pixel) {
  // An ignored write keeps the old version, so the picture does not count as changed.
  if (!Contains(x, y)) return;
  uint8_t* p = &pixels_[Offset(x, y)];
  p[0] = pixel.r;
  p[1] = pixel.g;
  p[2] = pixel.b;
  p[3] = pixel.a;
  version_ = NextVersion();
}

void Texture::Fill(Rgba8 pixel) {
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = pixel.r;
    pixels_[i + 1] = pixel.g;
    pixels_[i + 2] = pixel.b;
    pixels_[i + 3] = pixel.a;
  }
  version_ = NextVersion();
}

}  // namespace engine
