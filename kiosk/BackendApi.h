// Wire form of the backend requests: URL, timeout and cache switch of each.
//
//   using namespace kiosk::backend_api;
//   std::string url = SendTemplateUrl(GameNetwork::serverUrl, openid, device, nickname, timeText, 1);
//   const RequestOptions& options = OptionsFor(BackendRequest::SendTemplate);
//   // POST url with an empty body, options.timeout, options.useCache.
//
// Pure functions and constants; safe on any thread. Every value is
// percent-encoded, so no value (a nickname holding "&" or "#") can add or cut
// query keys. serverUrl is the backend base and ends with "/".
#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kiosk {

// Invalid-argument error that names the offending parameter.
class InvalidArgument : public std::invalid_argument {
 public:
  InvalidArgument(const std::string& message, std::string paramName)
      : std::invalid_argument(message), paramName_(std::move(paramName)) {}
  const std::string& ParamName() const noexcept { return paramName_; }

 private:
  std::string paramName_;
};

namespace backend_api {

enum class BackendRequest {
  GameInfo,              // catalogue
  GameUserInfo,          // session poll
  SendTemplate,          // player notice
  SetKill,               // stop acknowledgement
  UpdateGameInfoHandle,  // launch report
  QueryPaidui,           // queue check
  UpdateDeviceInfo,      // registration
  ReRegister,            // re-registration (same path, fixed -2 values)
  Cancellation,          // session cancellation
  QueryVideo,            // attract playlist
  QueryUIGameinfo,       // launcher menu
};

struct RequestOptions {
  std::chrono::milliseconds timeout;  // for the answer once connected
  bool useCache;                      // the HTTP client's own response cache
  size_t maxBodyBytes;                // a longer answer counts as not finished
};

// 4 s without cache for the poll, the stop acknowledgement, the launch report
// and the launcher menu; 5 s with cache for the rest. Answers are bounded by
// what each kind carries: 32 MiB for the catalogue, 1 MiB for the playlist and
// the launcher menu, 64 KiB for the rest.
const RequestOptions& OptionsFor(BackendRequest request);

// UTF-8 percent-encoding: letters, digits, "-", "_", "." and "~" unchanged,
// every other byte as %XX in upper-case hex.
std::string PercentEncode(std::string_view value);

std::string GameInfoUrl(std::string_view serverUrl, std::string_view device);
std::string GameUserInfoUrl(std::string_view serverUrl, std::string_view device);
// device is the backend device number for notice type 3, the device id otherwise.
std::string SendTemplateUrl(std::string_view serverUrl, std::string_view openid, std::string_view device,
                            std::string_view name, std::string_view time, int type);
std::string SetKillUrl(std::string_view serverUrl, std::string_view device);
std::string UpdateGameInfoHandleUrl(std::string_view serverUrl, std::string_view deviceid, std::string_view name,
                                    std::string_view openid);
std::string QueryPaiduiUrl(std::string_view serverUrl, std::string_view device);
std::string UpdateDeviceInfoUrl(std::string_view serverUrl, int businessid, std::string_view meno);
std::string ReRegisterUrl(std::string_view serverUrl, std::string_view meno);
std::string CancellationUrl(std::string_view serverUrl, std::string_view device, std::string_view openid);
std::string QueryVideoUrl(std::string_view serverUrl, std::string_view deviceid);
std::string QueryUIGameinfoUrl(std::string_view serverUrl, int businessid);

// RFC 3986 absolute URI: a scheme, ":", only allowed characters, complete %XX
// escapes, at most one "#"; http and https also need "//" and a host.
bool IsWellFormedAbsoluteUri(std::string_view text);

// Throws InvalidArgument("Invalid URL.", "url") for an empty or malformed URL.
void RequireAbsoluteUrl(std::string_view url);

}  // namespace backend_api
}  // namespace kiosk
