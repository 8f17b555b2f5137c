// Small text helpers of the kiosk code: ASCII character classes, case-insensitive comparison
// and trimming of blanks and tabs.
//
//   if (kiosk::text::EqualsIgnoringCase(value, "true")) ...      // "TRUE", "True"
//   if (kiosk::text::StartsWithIgnoringCase(url, "https://")) ...
//   std::string_view field = kiosk::text::TrimBlanks(" 42\t");   // "42"
//   std::optional<int32_t> n = kiosk::text::ParseInt32(" +57 ");  // 57
//
// ASCII only, on purpose: the texts compared are protocol words, header names and file names,
// never words of a language. Pure functions; safe on any thread.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace kiosk::text {

constexpr bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// A decimal 32-bit integer as every integer from outside is read (category numbers, version
// files, business ids, the poll's "code" and "endTime"): ASCII white space around it allowed,
// an optional "+" or "-" sign, digits only; nothing when the text is not one.
inline std::optional<int32_t> ParseInt32(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return std::nullopt;
  std::string_view digits = text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The text without leading and trailing blanks and tabs (the white space of HTTP fields).
constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace kiosk::text
