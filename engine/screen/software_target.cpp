/*
 * Draws scenes in software into a picture in main memory and gives that picture out as single
 * colours, as an engine texture or as a PNG file. The SDL renderer draws into surface_, so Pixel
 * and ReadPixels read the surface's bytes directly. WritePng needs no target: it takes a texture,
 * encodes it in memory and only then touches the disk.
 */
#include "engine/screen/software_target.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/log.h"
#include "engine/media/image_codec.h"

namespace engine::screen {

SoftwareTarget::SoftwareTarget(int width, int height, FontLibrary& fonts) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_ == nullptr) {
    throw std::runtime_error(fmt::format("screen: cannot make a {}x{} picture: {}", width, height, SDL_GetError()));
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (renderer_ == nullptr) {
    // The destructor does not run when a constructor throws, so the surface is freed by hand.
    SDL_FreeSurface(surface_);
    throw std::runtime_error(std::string("screen: no software renderer: ") + SDL_GetError());
  }
  scenes_ = std::make_unique<SceneRenderer>(renderer_, fonts);
}

SoftwareTarget::~SoftwareTarget() {
  scenes_.reset();  // its textures belong to the renderer
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
}

Rgba8 SoftwareTarget::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
  // Rows lie pitch bytes apart, which may be more than width * 4. RGBA32 means the bytes red,
  // green, blue, alpha in that order on every platform; the alpha is given as stored, whereas
  // ReadPixels sets it to 255.
  const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
  const uint8_t* p = row + static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Texture SoftwareTarget::ReadPixels(std::string name) const {
  const int w = surface_->w;
  const int h = surface_->h;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  // Copied row by row, because the texture's rows are packed and the surface's may end in padding.
  for (int y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
    std::memcpy(rgba.data() + static_cast<size_t>(y) * w * 4, row, static_cast<size_t>(w) * 4);
  }
  // The picture is opaque whatever the alpha the blending left behind.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  Texture out(w, h, std::move(name));
  out.SetPixels(w, h, std::move(rgba));
  return out;
}

bool WritePng(const Texture& picture, const std::filesystem::path& path) {
  const std::vector<uint8_t> png = EncodePng(picture);
  if (png.empty()) {
    Log::Error("screen: cannot encode snapshot " + path.string());
    return false;
  }
  // The suffix goes after the whole name, shot.png becoming shot.png.part, so both files share a
  // folder and the rename stays within it.
  std::filesystem::path partial = path;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
      Log::Error("screen: cannot write snapshot " + path.string());
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    Log::Error("screen: cannot write snapshot " + path.string() + ": " + error.message());
    return false;
  }
  return true;
}

}  // namespace engine::screen
