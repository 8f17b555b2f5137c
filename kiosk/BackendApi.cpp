#include "kiosk/BackendApi.h"

#include "kiosk/StringHelpers.h"

#include <curl/curl.h>

#include <array>
#include <climits>
#include <memory>
#include <new>

namespace kiosk::backend_api {
namespace {

constexpr RequestOptions kShort{std::chrono::seconds(4), false};
constexpr RequestOptions kNormal{std::chrono::seconds(5), true};

std::string Join(std::string_view serverUrl, std::string_view pathAndFirstKey) {
  std::string url(serverUrl);
  url.append(pathAndFirstKey);
  return url;
}

void AppendValue(std::string& url, std::string_view value) { url.append(PercentEncode(value)); }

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
      if (i + 2 >= text.size()) return false;
      if (!IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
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
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    if (!AllowedRun(authority.substr(0, at), ":")) return false;
    hostPort = authority.substr(at + 1);
  }
  std::string_view host;
  std::string_view port;
  if (!hostPort.empty() && hostPort.front() == '[') {
    std::size_t close = hostPort.find(']');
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
    host = hostPort.substr(0, colon);
    if (colon != std::string_view::npos) port = hostPort.substr(colon + 1);
    if (!AllowedRun(host, "")) return false;
  }
  for (char c : port) {
    if (!IsAsciiDigit(c)) return false;
  }
  return !needHost || !host.empty();
}

}  // namespace

const RequestOptions& OptionsFor(BackendRequest request) {
  switch (request) {
    case BackendRequest::GameUserInfo:
    case BackendRequest::SetKill:
    case BackendRequest::UpdateGameInfoHandle:
    case BackendRequest::QueryUIGameinfo:
      return kShort;
    case BackendRequest::GameInfo:
    case BackendRequest::SendTemplate:
    case BackendRequest::QueryPaidui:
    case BackendRequest::UpdateDeviceInfo:
    case BackendRequest::ReRegister:
    case BackendRequest::Cancellation:
    case BackendRequest::QueryVideo:
      break;
  }
  return kNormal;
}

std::string PercentEncode(std::string_view value) {
  // curl_easy_escape reads a length of 0 as "use strlen", so empty stays here.
  if (value.empty()) return "";
  if (value.size() > static_cast<std::size_t>(INT_MAX)) throw std::length_error("value too long to encode");
  // The handle argument is ignored by this libcurl.
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size())), &curl_free);
  if (!escaped) throw std::bad_alloc();
  return std::string(escaped.get());
}

std::string GameInfoUrl(std::string_view serverUrl, std::string_view device) {
  std::string url = Join(serverUrl, "api-business/wx/gameinfo?device=");
  AppendValue(url, device);
  return url;
}

std::string GameUserInfoUrl(std::string_view serverUrl, std::string_view device) {
  std::string url = Join(serverUrl, "api-business/wx/gameuserinfo?device=");
  AppendValue(url, device);
  return url;
}

std::string SendTemplateUrl(std::string_view serverUrl, std::string_view openid, std::string_view device,
                            std::string_view name, std::string_view time, int type) {
  std::string url = Join(serverUrl, "api-business/wx/sendTemplate?appid=");
  AppendValue(url, openid);
  url.append("&device=");
  AppendValue(url, device);
  url.append("&name=");
  AppendValue(url, name);
  url.append("&time=");
  AppendValue(url, time);
  url.append("&type=");
  AppendValue(url, std::to_string(type));
  return url;
}

std::string SetKillUrl(std::string_view serverUrl, std::string_view device) {
  std::string url = Join(serverUrl, "api-business/wx/setkill?device=");
  AppendValue(url, device);
  url.append("&isKill=false");
  return url;
}

std::string UpdateGameInfoHandleUrl(std::string_view serverUrl, std::string_view deviceid, std::string_view name,
                                    std::string_view openid) {
  std::string url = Join(serverUrl, "api-business/wx/updategameinfohandle?deviceid=");
  AppendValue(url, deviceid);
  url.append("&name=");
  AppendValue(url, name);
  url.append("&openid=");
  AppendValue(url, openid);
  return url;
}

std::string QueryPaiduiUrl(std::string_view serverUrl, std::string_view device) {
  std::string url = Join(serverUrl, "api-business/wx/Querypaidui?device=");
  AppendValue(url, device);
  return url;
}

std::string UpdateDeviceInfoUrl(std::string_view serverUrl, int businessid, std::string_view meno) {
  std::string id = std::to_string(businessid);
  std::string url = Join(serverUrl, "api-business/wx/updatedeviceinfo?id=");
  AppendValue(url, id);
  url.append("&area=");
  AppendValue(url, id);
  url.append("&meno=");
  AppendValue(url, meno);
  return url;
}

std::string ReRegisterUrl(std::string_view serverUrl, std::string_view meno) {
  std::string url = Join(serverUrl, "api-business/wx/updatedeviceinfo?id=-2&area=-2&meno=");
  AppendValue(url, meno);
  return url;
}

std::string CancellationUrl(std::string_view serverUrl, std::string_view device, std::string_view openid) {
  std::string url = Join(serverUrl, "api-business/wx/cancellation?device=");
  AppendValue(url, device);
  url.append("&openid=");
  AppendValue(url, openid);
  return url;
}

std::string QueryVideoUrl(std::string_view serverUrl, std::string_view deviceid) {
  std::string url = Join(serverUrl, "api-business/wx/queryvideo?deviceid=");
  AppendValue(url, deviceid);
  return url;
}

std::string QueryUIGameinfoUrl(std::string_view serverUrl, int businessid) {
  std::string url = Join(serverUrl, "api-business/wx/QueryUIGameinfo?Businessid=");
  AppendValue(url, std::to_string(businessid));
  return url;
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

  std::size_t hash = rest.find('#');
  std::string_view beforeFragment = rest.substr(0, hash);
  if (!AllowedRun(beforeFragment, ":@/?")) return false;
  return hash == std::string_view::npos || AllowedRun(rest.substr(hash + 1), ":@/?");
}

void RequireAbsoluteUrl(std::string_view url) {
  if (url.empty() || !IsWellFormedAbsoluteUri(url)) throw InvalidArgument("Invalid URL.", "url");
}

}  // namespace kiosk::backend_api
