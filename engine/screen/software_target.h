// An off-screen picture the scenes are drawn into in software: snapshots, tests and the
// benchmark, with no window and no display.
//
//   engine::screen::FontLibrary fonts;
//   engine::screen::SoftwareTarget target(1920, 1080, fonts);
//   target.Draw(engine);
//   engine::Rgba8 p = target.Pixel(960, 540);           // upper left is (0, 0)
//   engine::Texture shot = target.ReadPixels("Main");
//   engine::screen::WritePng(shot, "/tmp/shots/0001-Main.png");
//
// Lifetime and threading: main thread only. The fonts must outlive it.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <string>

#include "engine/media/texture.h"
#include "engine/screen/scene_renderer.h"

namespace engine::screen {

class SoftwareTarget {
 public:
  // Throws std::runtime_error when SDL cannot make the surface or its renderer.
  SoftwareTarget(int width, int height, FontLibrary& fonts);
  ~SoftwareTarget();
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;

  void Draw(const Engine& engine) { scenes_->Draw(engine); }

  int Width() const { return surface_->w; }
  int Height() const { return surface_->h; }
  Rgba8 Pixel(int x, int y) const;
  // A copy of the picture, top row first.
  Texture ReadPixels(std::string name = {}) const;

  SceneRenderer& Scenes() { return *scenes_; }
  SDL_Renderer* Renderer() { return renderer_; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> scenes_;
};

// Encodes `picture` as PNG and writes it to `path` through a temporary file beside it, so a
// reader never sees half a picture. Returns false (and logs) on failure.
bool WritePng(const Texture& picture, const std::filesystem::path& path);

}  // namespace engine::screen
