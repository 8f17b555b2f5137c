/*
 * Builds backend URLs from a table of wire forms and checks whether a URL is well formed. Each URL
 * function passes its values, in key order, to BuildUrl, which finds the table row through FormOf
 * and joins base, keys, encoded values and tail. OptionsFor reads the limits from the same row, so
 * the address and limits of a request are kept together. The checker is separate: it splits the
 * text into scheme, authority, path with query, and fragment, and tests the characters of each
 * part.
 */
#include "kiosk/BackendApi.h"

#include "kiosk/StringHelpers.h"

#include <curl/curl.h>

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <climits>
#include <memory>
#include <new>

namespace kiosk::backend_api {
namespace {

// Answer bounds fitted to what each kind carries: a poll answer or a notice reply is a few
// hundred bytes, a playlist or a launcher menu a few hundred entries, and a catalogue of 20,000
// games well under 32 MiB.
constexpr size_t kSmallAnswer = size_t{64} << 10;
constexpr size_t kListAnswer = size_t{1} << 20;
constexpr size_t kCatalogueAnswer = size_t{32} << 20;

constexpr std::chrono::milliseconds kShortTime = std::chrono::seconds(4);
constexpr std::chrono::milliseconds kNormalTime = std::chrono::seconds(5);

// The wire form of every request: the path with its first key, the further keys in order (each
// followed by one value), a fixed tail, and the options.
struct RequestForm {
  // Lookup key for FormOf; rows are found by this value, not by their position.
  BackendRequest kind;
  std::string_view pathAndFirstKey;
  // Unused slots stay empty, and BuildUrl takes an empty slot as the end of the keys.
  std::array<std::string_view, 4> furtherKeys;
  // Appended without encoding, so it must already be in wire form.
  std::string_view tail;
  RequestOptions options;
};

// A new request kind needs a row here, or FormOf throws for it. ReRegister holds its fixed id and
// area in the first part, so its single value lands after "meno=".
constexpr RequestForm kForms[] = {
    {BackendRequest::GameInfo, "api-business/wx/gameinfo?device=", {}, "", {kNormalTime, true, kCatalogueAnswer}},
    {BackendRequest::GameUserInfo, "api-business/wx/gameuserinfo?device=", {}, "", {kShortTime, false, kSmallAnswer}},
    {BackendRequest::SendTemplate, "api-business/wx/sendTemplate?appid=", {"&device=", "&name=", "&time=", "&type="}, "",
     {kNormalTime, true, kSmallAnswer}},
    {BackendRequest::SetKill, "api-business/wx/setkill?device=", {}, "&isKill=false", {kShortTime, false, kSmallAnswer}},
    {BackendRequest::UpdateGameInfoHandle, "api-business/wx/updategameinfohandle?deviceid=", {"&name=", "&openid="}, "",
     {kShortTime, false, kSmallAnswer}},
    {BackendRequest::QueryPaidui, "api-business/wx/Querypaidui?device=", {}, "", {kNormalTime, true, kSmallAnswer}},
    {BackendRequest::UpdateDeviceInfo, "api-business/wx/updatedeviceinfo?id=", {"&area=", "&meno="}, "",
     {kNormalTime, true, kSmallAnswer}},
    {BackendRequest::ReRegister, "api-business/wx/updatedeviceinfo?id=-2&area=-2&meno=", {}, "",
     {kNormalTime, true, kSmallAnswer}},
    {BackendRequest::Cancellation, "api-business/wx/cancellation?device=", {"&openid="}, "", {kNormalTime, true, kSmallAnswer}},
    {BackendRequest::QueryVideo, "api-business/wx/queryvideo?deviceid=", {}, "", {kNormalTime, true, kListAnswer}},
    {BackendRequest::QueryUIGameinfo, "api-business/wx/QueryUIGameinfo?Businessid=", {}, "", {kShortTime, false, kListAnswer}},
};

// The returned reference stays valid for the whole run because the table has static storage.
const RequestForm& FormOf(BackendRequest kind) {
  for (const RequestForm& form : kForms) {
    if (form.kind == kind) return form;
  }
  throw std::logic_error("backend request without a wire form");
}

// serverUrl, the path and first key, then each value percent-encoded after its key, then the tail.
std::string BuildUrl(BackendRequest kind, std::string_view serverUrl, std::initializer_list<std::string_view> values) {
  // The base is joined without adding a separator, and the paths have no leading slash, so
  // serverUrl has to bring its own.
  const RequestForm& form = FormOf(kind);
  std::string url(serverUrl);
  url.append(form.pathAndFirstKey);
  size_t index = 0;
  for (std::string_view value : values) {
    // The first value follows the key already in the path; value number index, counted from 0,
    // follows furtherKeys[index - 1]. For SendTemplate, index 1 adds "&device=" and index 4 adds
    // "&type=".
    if (index > 0) {
      // The size test comes first, so a sixth value (index 5) throws instead of reading past the
      // four slots. Only surplus values are caught: with too few, the remaining keys are simply
      // left out.
      if (index > form.furtherKeys.size() || form.furtherKeys[index - 1].empty()) {
        throw std::logic_error("backend request given more values than keys");
      }
      url.append(form.furtherKeys[index - 1]);
    }
    url.append(PercentEncode(value));
    ++index;
  }
  url.append(form.tail);
  return url;
}

using text::IsAsciiAlpha;
using text::IsAsciiDigit;
bool IsHex(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or a
// complete %XX escape.
bool AllowedRun(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both hex digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 rejects it,
      // while "%41" has size 3 and goes on.
      if (i + 2 >= text.size()) return false;
      if (!IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
      // Skips the two digits; the loop's own increment then steps past the escape.
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) && extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool IsHttpScheme(std::string_view scheme) {
  return text::EqualsIgnoringCase(scheme, "http") || text::EqualsIgnoringCase(scheme, "https");
}

bool ValidAuthority(std::string_view authority, bool needHost) {
  std::string_view hostPort = authority;
  // Splitting at the last "@" leaves any earlier one in the user info, where AllowedRun rejects
  // it.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    if (!AllowedRun(authority.substr(0, at), ":")) return false;
    hostPort = authority.substr(at + 1);
  }
  std::string_view host;
  std::string_view port;
  // A bracketed host may hold colons, so the port is looked for only after "]". "[::1]:80" has
  // close = 4, which gives host "[::1]" and port "80".
  if (!hostPort.empty() && hostPort.front() == '[') {
    std::size_t close = hostPort.find(']');
    // A close below 2 means "[]", with nothing between the brackets.
    if (close == std::string_view::npos || close < 2) return false;
    for (char c : hostPort.substr(1, close - 1)) {
      if (!IsHex(c) && c != ':' && c != '.' && c != 'v' && c != 'V') return false;
    }
    host = hostPort.substr(0, close + 1);
    std::string_view after = hostPort.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else {
    std::size_t colon = hostPort.rfind(':');
    // Without a colon the count is npos, so the whole text becomes the host. With two colons, as
    // in "h:8:9", the host is "h:8" and fails because ":" is not allowed in it.
    host = hostPort.substr(0, colon);
    if (colon != std::string_view::npos) port = hostPort.substr(colon + 1);
    if (!AllowedRun(host, "")) return false;
  }
  // An empty port passes, so "h:" is accepted; the number's range is not checked.
  for (char c : port) {
    if (!IsAsciiDigit(c)) return false;
  }
  return !needHost || !host.empty();
}

}  // namespace

const RequestOptions& OptionsFor(BackendRequest request) { return FormOf(request).options; }

std::string PercentEncode(std::string_view value) {
  // curl_easy_escape reads a length of 0 as "use strlen", so empty stays here.
  if (value.empty()) return "";
  // libcurl takes the length as an int, so a larger size must be stopped before the cast below.
  if (value.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("value too long to encode");
  // The handle argument is ignored by this libcurl.
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())), &curl_free);
  // A null result means libcurl could not produce the text; it must not reach the string
  // constructor.
  if (!escaped) throw std::bad_alloc();
  // Copying up to the terminator loses nothing, since a zero byte in the value has become "%00".
  return std::string(escaped.get());
}

std::string GameInfoUrl(std::string_view serverUrl, std::string_view device) {
  return BuildUrl(BackendRequest::GameInfo, serverUrl, {device});
}

std::string GameUserInfoUrl(std::string_view serverUrl, std::string_view device) {
  return BuildUrl(BackendRequest::GameUserInfo, serverUrl, {device});
}

std::string SendTemplateUrl(std::string_view serverUrl, std::string_view openid, std::string_view device,
                            std::string_view name, std::string_view time, int type) {
  // Named so that the text outlives the view of it passed to BuildUrl.
  const std::string type_text = std::to_string(type);
  return BuildUrl(BackendRequest::SendTemplate, serverUrl, {openid, device, name, time, type_text});
}

std::string SetKillUrl(std::string_view serverUrl, std::string_view device) {
  return BuildUrl(BackendRequest::SetKill, serverUrl, {device});
}

std::string UpdateGameInfoHandleUrl(std::string_view serverUrl, std::string_view deviceid, std::string_view name,
                                    std::string_view openid) {
  return BuildUrl(BackendRequest::UpdateGameInfoHandle, serverUrl, {deviceid, name, openid});
}

std::string QueryPaiduiUrl(std::string_view serverUrl, std::string_view device) {
  return BuildUrl(BackendRequest::QueryPaidui, serverUrl, {device});
}

std::string UpdateDeviceInfoUrl(std::string_view serverUrl, int businessid, std::string_view meno) {
  const std::string id = std::to_string(businessid);
  // The same number fills both "id" and "area": 1024 gives "?id=1024&area=1024&meno=...".
  return BuildUrl(BackendRequest::UpdateDeviceInfo, serverUrl, {id, id, meno});
}

std::string ReRegisterUrl(std::string_view serverUrl, std::string_view meno) {
  return BuildUrl(BackendRequest::ReRegister, serverUrl, {meno});
}

std::string CancellationUrl(std::string_view serverUrl, std::string_view device, std::string_view openid) {
  return BuildUrl(BackendRequest::Cancellation, serverUrl, {device, openid});
}

std::string QueryVideoUrl(std::string_view serverUrl, std::string_view deviceid) {
  return BuildUrl(BackendRequest::QueryVideo, serverUrl, {deviceid});
}

std::string QueryUIGameinfoUrl(std::string_view serverUrl, int businessid) {
  // The temporary string lives until the end of this full expression, so the view taken of it is
  // valid throughout BuildUrl.
  return BuildUrl(BackendRequest::QueryUIGameinfo, serverUrl, {std::to_string(businessid)});
}

bool IsWellFormedAbsoluteUri(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !IsAsciiAlpha(text[0])) return false;
  std::string_view scheme = text.substr(0, colon);
  for (char c : scheme) {
    if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  bool http = IsHttpScheme(scheme);

  std::string_view rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    std::size_t end = rest.find_first_of("/?#", 2);
    std::string_view authority = rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    if (!ValidAuthority(authority, http)) return false;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  } else if (http) {
    return false;
  }

  // Only the first "#" splits. A second one stays in the fragment and is rejected, because "#" is
  // not among the allowed extras.
  std::size_t hash = rest.find('#');
  std::string_view beforeFragment = rest.substr(0, hash);
  if (!AllowedRun(beforeFragment, ":@/?")) return false;
  return hash == std::string_view::npos || AllowedRun(rest.substr(hash + 1), ":@/?");
}

void RequireAbsoluteUrl(std::string_view url) {
  if (url.empty() || !IsWellFormedAbsoluteUri(url)) throw InvalidArgument("Invalid URL.", "url");
}

}  // namespace kiosk::backend_api
