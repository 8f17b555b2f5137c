/*
 * Turns the text of HTTP requests into parts and back, and formats dates and reads integers for
 * it. A query is split while still encoded and each piece is decoded afterwards, so an escaped "&"
 * or "=" inside a value cannot break it apart. Malformed input is kept or reported as nullopt, not
 * thrown.
 */
#include "sim/wire.h"

#include <charconv>
#include <cstdio>

namespace sim {
namespace {

// The -1 tells PercentDecode() to leave the escape as it stands.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Two characters must follow the "%"; a cut-off "%4" at the end is copied literally.
    if (c == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give table indexes 0 to 15 and not negative ones.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::vector<QueryItem> ParseQuery(std::string_view query) {
  std::vector<QueryItem> items;
  size_t start = 0;
  // For "a=1" end is 3 and start becomes 4, which ends the loop. After a trailing "&" one empty
  // part is left, and skipped.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view part = query.substr(start, end - start);
    if (!part.empty()) {
      QueryItem item;
      size_t eq = part.find('=');
      item.has_equals = eq != std::string_view::npos;
      // Without "=" eq is npos and the whole part becomes the key. Only the first "=" splits:
      // "a=b=c" gives the value "b=c".
      item.raw_key = std::string(part.substr(0, eq));
      item.raw_value = item.has_equals ? std::string(part.substr(eq + 1)) : std::string();
      item.key = PercentDecode(item.raw_key, true);
      item.value = PercentDecode(item.raw_value, true);
      items.push_back(std::move(item));
    }
    start = end + 1;
  }
  return items;
}

void SplitTarget(std::string_view target, std::string* raw_path, std::string* raw_query) {
  size_t q = target.find('?');
  *raw_path = std::string(target.substr(0, q));
  *raw_query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
}

std::string FormatHttpDate(std::time_t unix_seconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  // Fills the caller's struct, where gmtime would share a static one between threads.
  gmtime_r(&unix_seconds, &tm);
  char buffer[128];
  std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buffer;
}

std::optional<int64_t> ParseInt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "12x" is caught by the pointer
  // and an overflow by ec.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace sim
