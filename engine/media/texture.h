// A picture held in memory as 8-bit RGBA pixels that stay readable (nothing is uploaded
// anywhere), with a name for scene dumps.
//
//   engine::Texture texture(256, 256, "qr");           // transparent black
//   texture.SetPixel(0, 0, engine::Rgba8{0, 0, 0, 255});
//   engine::Rgba8 p = texture.GetPixel(0, 0);
//   texture.SetPixels(w, h, std::move(rgba));          // false when the sizes disagree
//
// Pixels are stored row by row, top row first, four bytes per pixel (r, g, b, a), the order
// picture files use, so decoders and encoders copy rows without flipping.
//
// Every change of the pixels gives the texture a new version, unique in the process, so that the
// screen front end uploads a picture again only when it changed (and never mistakes a new
// texture at a freed one's address for the old one).
//
// Lifetime and threading: a plain value. Widgets share one through std::shared_ptr. Not
// synchronised: a texture may be filled on a worker thread and then handed to the main thread,
// but not used from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Rgba8 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  friend constexpr bool operator==(const Rgba8&, const Rgba8&) = default;
};

class Texture {
 public:
  // Larger sides are refused: a hostile picture header must not make us allocate gigabytes.
  static constexpr int kMaxSide = 16384;

  Texture() = default;
  // Throws std::invalid_argument for a negative side or one above kMaxSide.
  Texture(int width, int height, std::string name = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // width × height × 4 bytes, top row first.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // Changes whenever the pixels or the size change; never 0.
  uint64_t Version() const { return version_; }
  // Replaces size and pixels. Returns false, and changes nothing, when a side is out of range
  // or `rgba` does not hold exactly width × height × 4 bytes.
  bool SetPixels(int width, int height, std::vector<uint8_t> rgba);

  // Outside the picture GetPixel gives transparent black and SetPixel does nothing.
  Rgba8 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Rgba8 pixel);
  void Fill(Rgba8 pixel);

 private:
  static bool ValidSides(int width, int height);
  size_t Offset(int x, int y) const {
    return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  static uint64_t NextVersion();

  int width_ = 0;
  int height_ = 0;
  uint64_t version_ = NextVersion();
  std::string name_;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
