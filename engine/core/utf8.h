// UTF-8 text to code points and back.
//
//   std::vector<char32_t> chars = engine::DecodeUtf8("Ñandú");   // 5 code points
//   std::string text;
//   engine::AppendUtf8(U'好', text);
//   std::string head = engine::CutUtf8(text, 256);   // at most 256 bytes, whole characters
//
// A malformed byte decodes to U+FFFD, so no input is dropped silently and nothing reads past the
// end of the text. Plain functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::vector<char32_t> DecodeUtf8(std::string_view text);
void AppendUtf8(char32_t c, std::string& out);
std::string EncodeUtf8(char32_t c);
// At most `bytes` bytes of `text`, cut before a character rather than inside one.
std::string CutUtf8(std::string_view text, size_t bytes);

}  // namespace engine
