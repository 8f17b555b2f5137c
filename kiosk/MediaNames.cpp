#include "kiosk/MediaNames.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "kiosk/CrashLogHandler.h"
#include "kiosk/GetMD5.h"
#include "kiosk/StringHelpers.h"

namespace kiosk::media_names {
namespace {

using text::AsciiLower;
using text::IsAsciiAlnum;

// The array type admits only four-character literals. The caller must have checked that offset + 4
// bytes exist.
bool BytesAre(std::span<const std::uint8_t> bytes, std::size_t offset, const char (&text)[5]) {
  return std::memcmp(bytes.data() + offset, text, 4) == 0;
}

}  // namespace

std::string GetFileExtension(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && IsAsciiAlnum(text[start - 1])) --start;
  if (start == text.size() || start == 0 || text[start - 1] != '.') return "";
  std::string extension = ".";
  extension.append(text.substr(start));
  return extension;
}

std::string CacheFileName(std::string_view url) {
  return GetMD5::RemoveSpecialCharacters(url) + GetFileExtension(url);
}

std::string VideoCacheExtension(std::string_view url) {
  for (std::size_t dot = url.find('.'); dot != std::string_view::npos; dot = url.find('.', dot + 1)) {
    std::size_t end = dot + 1;
    while (end < url.size() && IsAsciiAlnum(url[end])) ++end;
    if (end > dot + 1 && (end == url.size() || url[end] == '?')) {
      std::string extension(url.substr(dot, end - dot));
      std::transform(extension.begin(), extension.end(), extension.begin(), AsciiLower);
      return extension;
    }
  }
  return ".mp4";
}

std::string VideoCacheFileName(std::string_view url) {
  return GetMD5::RemoveSpecialCharacters(url) + VideoCacheExtension(url);
}

bool IsVideoFile(std::span<const std::uint8_t> header) {
  // Covers the reads below, which reach byte 11 at most.
  if (header.size() < 16) return false;
  if (BytesAre(header, 4, "ftyp") || BytesAre(header, 4, "moov")) return true;
  if (header[0] == 0x1A && header[1] == 0x45 && header[2] == 0xDF && header[3] == 0xA3) return true;
  // Bytes 4 to 7 hold the RIFF size, which varies and is not compared.
  return BytesAre(header, 0, "RIFF") && BytesAre(header, 8, "AVI ");
}

namespace {

bool EndsWithAnyOf(std::string_view name, std::initializer_list<std::string_view> extensions) {
  return std::any_of(extensions.begin(), extensions.end(),
                     [name](std::string_view ext) { return text::EndsWithIgnoringCase(name, ext); });
}

}  // namespace

bool IsKioskOwnFileName(std::string_view name) {
  for (std::string_view own :
       {CrashHandler::kFileName, CrashHandler::kPreviousFileName, "engine", "VideoTemp"}) {
    if (text::EqualsIgnoringCase(name, own)) return true;
  }
  return text::EndsWithIgnoringCase(name, ".apk");
}

bool HasVideoExtension(std::string_view name) {
  // ".temp" counts as a video ending too, so a picture cannot take such a name.
  return EndsWithAnyOf(name, {".mp4", ".m4v", ".mov", ".webm", ".mkv", ".avi", ".3gp", ".flv", ".ts",
                              ".mpg", ".mpeg", ".temp"});
}

bool HasPictureExtension(std::string_view name) {
  return EndsWithAnyOf(name, {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"});
}

}  // namespace kiosk::media_names
