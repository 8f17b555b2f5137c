#include "engine/screen/texture_cache.h"

#include <SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/utf8.h"

namespace engine::screen {
namespace {

int WrapAlign(TextAlign align) {
  switch (align) {
    case TextAlign::kLeft: return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlign::kCenter: return TTF_WRAPPED_ALIGN_CENTER;
    case TextAlign::kRight: return TTF_WRAPPED_ALIGN_RIGHT;
  }
  return TTF_WRAPPED_ALIGN_LEFT;
}

}  // namespace

TextureCache::~TextureCache() { Clear(); }

void TextureCache::Clear() {
  // The maps hold bare pointers, so each texture is destroyed before its entry goes; the renderer
  // must still exist here.
  for (auto& [key, entry] : pictures_) SDL_DestroyTexture(entry.texture);
  for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture);
  pictures_.clear();
  texts_.clear();
}

SDL_Texture* TextureCache::Picture(const std::shared_ptr<Texture>& texture, uint64_t frame, bool* opaque) {
  if (!texture || texture->Empty()) return nullptr;
  auto it = pictures_.find(texture.get());
  // A texture at the address of a freed one is a new picture, whatever its version says.
  if (it != pictures_.end() && it->second.owner.lock() != texture) {
    SDL_DestroyTexture(it->second.texture);
    pictures_.erase(it);
    it = pictures_.end();
  }
  if (it == pictures_.end()) {
    it = pictures_.emplace(texture.get(), PictureEntry{.owner = texture}).first;
  }
  PictureEntry& entry = it->second;
  entry.last_used = frame;
  if (entry.texture != nullptr && entry.version == texture->Version()) {
    if (opaque != nullptr) *opaque = entry.opaque;
    return entry.texture;
  }

  const int w = texture->Width();
  const int h = texture->Height();
  if (entry.texture == nullptr || entry.width != w || entry.height != h) {
    SDL_DestroyTexture(entry.texture);
    entry.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (entry.texture == nullptr) {
      Log::Error(fmt::format("screen: cannot upload texture \"{}\" ({}x{}): {}", texture->Name(), w,
                             h, SDL_GetError()));
      pictures_.erase(it);
      return nullptr;
    }
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    entry.width = w;
    entry.height = h;
  }
  SDL_UpdateTexture(entry.texture, nullptr, texture->Pixels().data(), w * 4);
  ++changes_;
  entry.version = texture->Version();
  const std::vector<uint8_t>& pixels = texture->Pixels();
  entry.opaque = true;
  for (size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 255) {
      entry.opaque = false;
      break;
    }
  }
  if (opaque != nullptr) *opaque = entry.opaque;
  return entry.texture;
}

SDL_Texture* TextureCache::Text(TTF_Font* font, const std::string& text, int wrap_pixels,
                                TextAlign align, SDL_Color color, uint64_t frame, int* width,
                                int* height) {
  if (font == nullptr || text.empty()) return nullptr;
  const int line = std::max(1, TTF_FontLineSkip(font));
  std::string shown = CutUtf8(text, kMaxTextBytes);
  // A text from outside must not make a giant surface: bound the lines it can have (every
  // byte could start a new line) times the width a line can take.
  if (wrap_pixels > 0) {
    const size_t per_byte = static_cast<size_t>(line) * static_cast<size_t>(wrap_pixels);
    const size_t max_bytes = std::max<size_t>(1, kMaxTextPixels / std::max<size_t>(per_byte, 1));
    if (shown.size() > max_bytes) shown = CutUtf8(shown, max_bytes);
  }
  color.a = 255;
  const std::string key = fmt::format("{}|{}|{}|{:02x}{:02x}{:02x}|{}|{}", static_cast<const void*>(font),
                                      wrap_pixels, static_cast<int>(align), color.r, color.g,
                                      color.b, shown.size(), shown);
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.last_used = frame;
    *width = it->second.width;
    *height = it->second.height;
    return it->second.texture;
  }
  TTF_SetFontWrappedAlign(font, WrapAlign(align));
  SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), color,
                                                         static_cast<Uint32>(std::max(0, wrap_pixels)));
  if (rendered == nullptr) return nullptr;  // e.g. only white space
  // The pictures' own format: blending then takes SDL's quick same-format path.
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (surface == nullptr) return nullptr;
  if (static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) > kMaxTextPixels) {
    SDL_FreeSurface(surface);
    Log::Warning("screen: a text too large to draw was left out");
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
  const int w = surface->w;
  const int h = surface->h;
  SDL_FreeSurface(surface);
  if (texture == nullptr) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  ++changes_;
  texts_.emplace(key, TextEntry{texture, w, h, frame});
  *width = w;
  *height = h;
  return texture;
}

void TextureCache::Sweep(uint64_t frame) {
  // The difference is unsigned, so `frame` must not be lower than a number given to Picture or
  // Text. An entry last used in frame 10 is still kept in frame 100 and goes in frame 101.
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.owner.expired() || frame - it->second.last_used > kUnusedFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame - it->second.last_used > kUnusedFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

size_t TextureCache::PixelCount() const {
  size_t pixels = 0;
  for (const auto& [key, entry] : pictures_) pixels += static_cast<size_t>(entry.width) * entry.height;
  for (const auto& [key, entry] : texts_) pixels += static_cast<size_t>(entry.width) * entry.height;
  return pixels;
}

}  // namespace engine::screen
