// The content host reached over plain HTTP, for the advertisement pictures that are served
// without TLS.
//
//   std::string url = kiosk::PlainHttpContentUrl("ad/ad7.jpg");
//   // GameNetwork::quorinServerUrl "https://files.example/" -> "http://files.example/ad/ad7.jpg"
//
// The host is the one of GameNetwork::quorinServerUrl; only an "https://" scheme (any case) is
// turned into "http://", any other base is used as it stands. `path` has no leading "/" since
// the base ends with one.
//
// Lifetime and threading: a free function reading a static; main thread only.
#pragma once

#include <string>
#include <string_view>

#include "kiosk/GameNetwork.h"
#include "kiosk/StringHelpers.h"

namespace kiosk {

inline std::string PlainHttpContentUrl(std::string_view path) {
  constexpr std::string_view kSecure = "https://";
  const std::string& base = GameNetwork::quorinServerUrl;
  const bool secure = text::StartsWithIgnoringCase(base, kSecure);
  std::string url = secure ? "http://" + base.substr(kSecure.size()) : base;
  url += path;
  return url;
}

}  // namespace kiosk
