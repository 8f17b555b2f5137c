// The pictures the screen has uploaded to one SDL renderer: engine textures (sprites, raw
// images, video frames) and the rendered lines of texts.
//
//   engine::screen::TextureCache cache(renderer);
//   SDL_Texture* t = cache.Picture(raw_image->texture, frame);   // uploads when new or changed
//   SDL_Texture* label = cache.Text(font, "剩余时间 12:00", 0, TextAlign::kCenter, frame, &w, &h);
//   cache.Sweep(frame);                                          // once a frame, after drawing
//
// A picture is uploaded again only when its version changes. Sweep frees the copy of every
// texture whose owners are all gone at once (nothing holds the engine texture any more), and
// the copies and texts not drawn for kUnusedFrames frames, so memory follows what is on screen.
//
// Lifetime and threading: main thread only; the renderer must outlive the cache, which frees
// every SDL texture it made when it goes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/media/texture.h"

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace engine::screen {

enum class TextAlign { kLeft, kCenter, kRight };

class TextureCache {
 public:
  static constexpr uint64_t kUnusedFrames = 90;
  // Longest text drawn, and the most pixels one rendered text may take.
  static constexpr size_t kMaxTextBytes = 4096;
  static constexpr size_t kMaxTextPixels = size_t{8} << 20;

  explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Null for an empty texture or when the upload fails. `opaque` (when given) tells whether
  // every pixel is fully opaque, so that drawing may copy instead of blending.
  SDL_Texture* Picture(const std::shared_ptr<Texture>& texture, uint64_t frame, bool* opaque = nullptr);
  // Glyphs in `color` (its alpha ignored) on transparent, in the target's pixel format so that
  // drawing is a plain blend; `wrap_pixels` 0: break at line breaks only. Null for an empty
  // text. `width` and `height` get the texture's size.
  SDL_Texture* Text(TTF_Font* font, const std::string& text, int wrap_pixels, TextAlign align,
                    SDL_Color color, uint64_t frame, int* width, int* height);

  void Sweep(uint64_t frame);
  void Clear();

  // Counts every texture made or filled anew (a new text, a picture uploaded again): while it
  // stands still, the textures drawn show what they showed before.
  uint64_t Changes() const { return changes_; }

  size_t PictureCount() const { return pictures_.size(); }
  size_t TextCount() const { return texts_.size(); }
  // Pixels held by uploaded copies, for the memory checks.
  size_t PixelCount() const;

 private:
  struct PictureEntry {
    std::weak_ptr<Texture> owner;
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    bool opaque = false;
    int width = 0;
    int height = 0;
    uint64_t last_used = 0;
  };
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t last_used = 0;
  };

  SDL_Renderer* renderer_;
  uint64_t changes_ = 0;
  std::unordered_map<const Texture*, PictureEntry> pictures_;
  std::unordered_map<std::string, TextEntry> texts_;
};

}  // namespace engine::screen
