// Small text helpers of the kiosk code: ASCII character classes, case-insensitive comparison
// and trimming of blanks and tabs.
//
//   if (kiosk::text::EqualsIgnoringCase(value, "true")) ...      // "TRUE", "True"
//   if (kiosk::text::StartsWithIgnoringCase(url, "https://")) ...
//   std::string_view field = kiosk::text::TrimBlanks(" 42\t");   // "42"
//
// ASCII only, on purpose: the texts compared are protocol words, header names and file names,
// never words of a language. Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <string_view>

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

// The text without leading and trailing blanks and tabs (the white space of HTTP fields).
constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace kiosk::text
