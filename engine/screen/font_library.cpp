/*
 * Finds a font file that covers Chinese through fontconfig and hands out SDL_ttf fonts opened from
 * it. The constructor starts SDL_ttf and settles the file; Get then opens a font on first request
 * and serves it from the map afterwards. When either step of the constructor fails, Get returns
 * null.
 */
#include "engine/screen/font_library.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "engine/core/log.h"

namespace engine::screen {

std::optional<std::filesystem::path> FontLibrary::FindCjkFont() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::nullopt;
  std::optional<std::filesystem::path> found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      FcLangSet* langs = nullptr;
      // A match without Chinese is no use: fontconfig returns its best guess whatever it has.
      const bool has_chinese =
          FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
          FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) != FcLangDifferentLang;
      if (has_chinese && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the match pattern, so it is copied into the path before the
        // pattern is destroyed.
        found = std::filesystem::path(reinterpret_cast<const char*>(file));
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}

FontLibrary::FontLibrary(std::filesystem::path file) : file_(std::move(file)) {
  // On failure ok_ stays false, which makes Get return null and keeps the destructor from calling
  // TTF_Quit without a matching start.
  if (TTF_Init() != 0) {
    Log::Error(std::string("screen: the font library did not start: ") + TTF_GetError());
    return;
  }
  ok_ = true;
  if (file_.empty()) {
    // Static, so the search runs once per process; an unsuccessful search is kept as well.
    static const std::optional<std::filesystem::path> kFound = FindCjkFont();
    if (kFound) file_ = *kFound;
  }
  if (file_.empty()) Log::Error("screen: no font with Chinese glyphs found; texts are not drawn");
}

FontLibrary::~FontLibrary() {
  // Fonts must be closed while SDL_ttf is still running, hence before TTF_Quit.
  for (auto& [key, font] : fonts_) {
    if (font != nullptr) TTF_CloseFont(font);
  }
  if (ok_) TTF_Quit();
}

TTF_Font* FontLibrary::Get(int pixel_size, bool bold) {
  if (!ok_ || file_.empty()) return nullptr;
  // Clamped before the key is made, so requests for 300 and 400 share the entry for 256.
  pixel_size = std::clamp(pixel_size, 1, kMaxPixelSize);
  const auto key = std::make_pair(pixel_size, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(file_.c_str(), pixel_size);
  if (font == nullptr) {
    Log::Error("screen: cannot open font " + file_.string() + ": " + TTF_GetError());
  } else if (bold) {
    TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  }
  fonts_[key] = font;  // a failure is remembered too, so it is logged once
  return font;
}

}  // namespace engine::screen
