// Reading JSON answers as text: parse, then take values by key or position.
//
//   nlohmann::json answer = engine::ParseJson(body);            // JsonParseError
//   std::string code = engine::JsonText(answer, "code");         // "0" for 0 and "0"
//   const nlohmann::json& result = engine::JsonMember(answer, "result");
//   std::string first_id = engine::JsonText(engine::JsonElement(list, 0), "id");
//
// Pure functions on caller-owned trees; safe on any thread for distinct trees.
// A missing key, an index past the end, a lookup in the wrong kind of node or a
// null where a value is read throws JsonReadError, so readers fail loudly.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class JsonParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects that ParseJson accepts. Every answer the kiosk reads
// is two or three levels deep; a deeper one is malformed, and refusing it keeps the tree's
// recursive walks (copy, compare, text form) far from the stack's end.
inline constexpr int kMaxJsonDepth = 64;

// Parses RFC 8259 text (strict UTF-8, no comments) nested at most kMaxJsonDepth levels;
// throws JsonParseError.
nlohmann::json ParseJson(std::string_view text);

// The member `key` of an object, or the element `index` of an array; a null
// member or element counts as missing.
const nlohmann::json& JsonMember(const nlohmann::json& node, std::string_view key);
const nlohmann::json& JsonElement(const nlohmann::json& node, std::size_t index);

// A value as text: a string's characters, an integer's decimal digits, a
// float's shortest round-trip decimal ("1.5", "100" for 1e2), "true"/"false";
// an object or array as compact JSON text. Null throws JsonReadError.
std::string ScalarText(const nlohmann::json& value);

// JsonMember / JsonElement followed by ScalarText.
std::string JsonText(const nlohmann::json& node, std::string_view key);
std::string JsonText(const nlohmann::json& node, std::size_t index);

// True when the text is empty or holds only white space (ASCII and the
// Unicode space characters, read as UTF-8).
bool IsBlank(std::string_view text);

// The text without leading and trailing ASCII white space.
std::string Trim(std::string_view text);

}  // namespace engine
