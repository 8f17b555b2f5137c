// Helpers for the wire form of HTTP requests and answers: the raw query string
// split in order, percent-decoding, HTTP dates.
//
//   auto items = sim::ParseQuery("device=ab%20c&name=x+y");
//   // items[0] = {"device", "ab%20c", "device", "ab c"}
//   std::string date = sim::FormatHttpDate(784111777);  // "Sun, 06 Nov 1994 08:49:37 GMT"
//
// Pure functions without state; safe on any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One key=value pair of a query string, in the order of the request.
struct QueryItem {
  std::string raw_key;    // as on the wire, still percent-encoded
  std::string raw_value;  // as on the wire, still percent-encoded; "" when there was no "="
  std::string key;        // decoded
  std::string value;      // decoded ("+" read as a space, as form decoding does)
  bool has_equals = true;
};

// Decodes %XX escapes; a malformed escape is kept as it is. When plus_is_space,
// "+" becomes " ".
std::string PercentDecode(std::string_view text, bool plus_is_space);

// Encodes every byte outside [A-Za-z0-9-_.~] as %XX (upper-case hex).
std::string PercentEncode(std::string_view text);

// Splits "a=1&b=2" (no leading "?") at "&" into items, empty parts skipped.
std::vector<QueryItem> ParseQuery(std::string_view query);

// Splits a request target into its path (raw) and query (raw, without "?").
void SplitTarget(std::string_view target, std::string* raw_path, std::string* raw_query);

// RFC 7231 IMF-fixdate in GMT, independent of the C locale.
std::string FormatHttpDate(std::time_t unix_seconds);

// Reads an integer in decimal; nullopt when the text is not exactly one.
std::optional<int64_t> ParseInt(std::string_view text);

}  // namespace sim
