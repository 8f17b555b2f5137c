/*
 * Builds the version and package file names, reads version numbers and recognises a package by its
 * first bytes. Only ReadVersionFile suspends and uses the network; it passes both version texts
 * through ReadVersion, and comparing the two numbers is left to its caller.
 */
#include "kiosk/VersionCheck.h"

#include <charconv>
#include <system_error>

#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "engine/platform/json_text.h"
#include "kiosk/StringHelpers.h"

namespace kiosk {

std::string VersionCheck::VersionFileName(Copy copy, int businessid) {
  if (businessid == -2) return copy == Copy::kSetTopBox ? "tvbox.html" : "versionBusiness.html";
  return "versionBusiness" + std::to_string(businessid) + ".html";
}

// Id -2 gets no special name here, unlike in VersionFileName: the loading screen's is
// "launcher--2-release.apk".
std::string VersionCheck::PackageFileName(Copy copy, int businessid) {
  const char* prefix = copy == Copy::kSetTopBox ? "tvbox-" : "launcher-";
  return prefix + std::to_string(businessid) + "-release.apk";
}

// A trailing slash gives an empty string; a text without a slash comes back whole.
std::string VersionCheck::LastPathSegment(std::string_view url) {
  const size_t slash = url.find_last_of('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// "1.2" and numbers beyond 32 bits also give 0, indistinguishable from a real 0.
int VersionCheck::ReadVersion(std::string_view text) { return text::ParseInt32(text).value_or(0); }

engine::Routine VersionCheck::ReadVersionFile(std::string url, Reading* reading) {
  engine::Log::Info("url = " + url);
  engine::WebRequest request = engine::WebRequest::Get(url);
  request.SetTimeoutSeconds(0);
  request.SetMaxBodyBytes(kMaxVersionFileBytes);
  co_await request.SendAndWait();
  // A missing file (404) counts as unreadable too, although the network works.
  reading->readable = request.result() == engine::WebRequest::Result::kSuccess;
  // Both numbers keep the caller's values here, equal by default, so `readable` must be tested
  // first.
  if (!reading->readable) co_return;
  reading->remote = ReadVersion(request.Text());
  reading->local = ReadVersion(engine::Engine::Current()->App().Version());
  engine::Log::Info("ver = " + std::to_string(reading->remote) +
                    " ver = " + std::to_string(reading->local));
}

bool VersionCheck::IsAndroidPackage(std::span<const uint8_t> head) {
  return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

}  // namespace kiosk
