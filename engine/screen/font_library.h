// The fonts the screen draws texts with: one CJK-capable font file found through fontconfig,
// opened once per pixel size and style.
//
//   engine::screen::FontLibrary fonts;                 // finds the font; logs when there is none
//   if (TTF_Font* font = fonts.Get(32, /*bold=*/true)) TTF_RenderUTF8_Blended(font, ...);
//
// The file is the best match fontconfig gives for a sans-serif face covering Chinese
// (fonts-wqy-microhei on Debian); bold is the font's own bold where it has none of its own.
// Sizes are clamped to 1 .. kMaxPixelSize so that a hostile size cannot make huge glyphs.
//
// Lifetime and threading: main thread only (SDL_ttf is not thread-safe). The fonts are closed
// with the library; TTF_Init / TTF_Quit are reference-counted around it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace engine::screen {

class FontLibrary {
 public:
  static constexpr int kMaxPixelSize = 256;

  // Empty path: the font fontconfig finds.
  explicit FontLibrary(std::filesystem::path file = {});
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The sans-serif font with Chinese glyphs, or nothing when fontconfig knows none.
  static std::optional<std::filesystem::path> FindCjkFont();

  bool Ok() const { return ok_; }
  const std::filesystem::path& File() const { return file_; }
  // Null when the font cannot be opened.
  TTF_Font* Get(int pixel_size, bool bold);

 private:
  std::filesystem::path file_;
  bool ok_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

}  // namespace engine::screen
