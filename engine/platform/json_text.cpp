/*
 * Parses JSON text and reads values out of the tree as plain strings. ParseJson measures the
 * nesting first and hands the text to the parser after that. JsonMember and JsonElement check the
 * node's kind, the presence of the value and null, in that order, and JsonText passes what they
 * find to ScalarText. The references they return point into the caller's tree, so that tree must
 * outlive them. IsBlank and Trim work on plain text and need no tree.
 */
#include "engine/platform/json_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <fmt/format.h>

namespace engine {
namespace {

const char* KindName(const nlohmann::json& node) { return node.type_name(); }

// Decodes one UTF-8 character at `pos`; returns its code point and advances,
// or returns -1 for a malformed sequence.
std::int32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  // Through unsigned char, because a plain char may be signed and bytes from 0x80 up would turn
  // negative.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  // The lead byte's high bits give the number of bytes that follow: 0xE3 shifted right by 4 is
  // 0xE, so 2. A stray continuation byte such as 0x80 matches no pattern and gives -1.
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  // Also refuses a character cut off by the end of the text, before any byte past the end is read.
  // The caller must pass a pos inside the text.
  if (extra < 0 || pos + extra >= text.size()) return -1;
  // The mask keeps the lead byte's payload bits. For E3 80 80 it is 0x0F and leaves 3; two
  // continuation bytes then shift that to 0xC0 and to 0x3000.
  std::int32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (next & 0x3F);
  }
  constexpr std::int32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // C0 A0 would decode to 0x20, below the two-byte minimum of 0x80, and must not pass for a space.
  if (cp < kSmallest[extra]) return -1;  // overlong forms are not characters
  pos += extra + 1;
  return cp;
}

bool IsWhiteSpace(std::int32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// How deep arrays and objects nest in the text, counted without recursion; brackets inside
// strings do not count. Stops counting once past `limit`.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      // A stray closing bracket can take this below zero. That does no harm, since the parser
      // rejects the text at that bracket.
      --depth;
    }
  }
  return deepest;
}

}  // namespace

nlohmann::json ParseJson(std::string_view text) {
  // Must come before the parse, so that text nested too deeply never becomes a tree.
  if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
    throw JsonParseError(fmt::format("JSON nested deeper than {} levels", kMaxJsonDepth));
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw JsonParseError(error.what());
  }
}

const nlohmann::json& JsonMember(const nlohmann::json& node, std::string_view key) {
  // Checked first because find on a non-object just reports "not found", which would give a
  // misleading message about a missing key.
  if (!node.is_object()) throw JsonReadError(fmt::format("cannot read key \"{}\" from a JSON {}", key, KindName(node)));
  auto it = node.find(key);
  if (it == node.end()) throw JsonReadError(fmt::format("JSON key \"{}\" is missing", key));
  if (it->is_null()) throw JsonReadError(fmt::format("JSON key \"{}\" is null", key));
  return *it;
}

const nlohmann::json& JsonElement(const nlohmann::json& node, std::size_t index) {
  if (!node.is_array()) throw JsonReadError(fmt::format("cannot read element {} from a JSON {}", index, KindName(node)));
  // Needed before the access below: indexing a const array past its end is undefined.
  if (index >= node.size()) {
    throw JsonReadError(fmt::format("JSON element {} is out of range (size {})", index, node.size()));
  }
  const nlohmann::json& element = node[index];
  if (element.is_null()) throw JsonReadError(fmt::format("JSON element {} is null", index));
  return element;
}

std::string ScalarText(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      // Kept apart from the signed case: 18446744073709551615 fits std::uint64_t but not
      // std::int64_t.
      return std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: {
      // Shortest text that reads back to the same double; integral values
      // carry no ".0", so a reader expecting digits still gets digits.
      char buffer[32];
      // to_chars picks the shorter notation: 1e2 gives "100" since "1e+02" is longer, while 1e30
      // gives "1e+30". The longest results take 24 characters, so 32 are enough.
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
      if (ec != std::errc()) throw JsonReadError("JSON number cannot be written as text");
      return std::string(buffer, end);
    }
    case nlohmann::json::value_t::null:
      throw JsonReadError("JSON value is null");
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      break;
  }
  return value.dump();
}

std::string JsonText(const nlohmann::json& node, std::string_view key) {
  return ScalarText(JsonMember(node, key));
}

std::string JsonText(const nlohmann::json& node, std::size_t index) {
  return ScalarText(JsonElement(node, index));
}

bool IsBlank(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::int32_t cp = NextCodePoint(text, pos);
    // Malformed UTF-8 counts as content, so such text is not blank. Empty text skips the loop and
    // is blank.
    if (cp < 0 || !IsWhiteSpace(cp)) return false;
  }
  return true;
}

std::string Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t begin = text.find_first_not_of(kSpace);
  // Past this check some other character exists, so the search from the end must succeed. For " a
  // b " begin is 1 and end is 3, which gives the three characters "a b".
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(kSpace);
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace engine
