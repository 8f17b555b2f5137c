// What the two copies of the version check share: the loading screen's (NetWork) and the
// set-top-box launcher menu's (JoyUIBoxstickInput). File names on the content host, the reading
// of a version text, the version-file fetch, and the test that a download is an Android package.
//
//   VersionCheck::Reading reading;
//   co_await VersionCheck::ReadVersionFile(
//       GameNetwork::quorinServerUrl +
//           VersionCheck::VersionFileName(VersionCheck::Copy::kSetTopBox, GameNetwork::GetBusinessid()),
//       &reading);
//   if (!reading.readable) { ... offline text, restart ... }
//   else if (reading.remote != reading.local) { ... download PackageFileName(copy, id) ... }
//
// Lifetime and threading: a static class; the fetch is a routine of its caller (main thread)
// and writes only into the caller's Reading, which must outlive it (a local of the caller's
// routine frame does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/routine.h"

namespace kiosk {

class VersionCheck {
 public:
  enum class Copy { kLoadingScreen, kSetTopBox };

  // A version file holds a few digits; anything longer is no version file.
  static constexpr size_t kMaxVersionFileBytes = 64 * 1024;
  // An update package larger than this is refused rather than filling memory or the disk.
  static constexpr size_t kMaxPackageBytes = size_t{256} << 20;

  // Business id -2: "versionBusiness.html" (loading screen) or "tvbox.html" (set-top box);
  // any other id: "versionBusiness" + id + ".html".
  static std::string VersionFileName(Copy copy, int businessid);
  // "launcher-" or "tvbox-" + id + "-release.apk", for every id.
  static std::string PackageFileName(Copy copy, int businessid);
  static std::string LastPathSegment(std::string_view url);

  // A decimal integer with white space around it and an optional sign; anything else is 0.
  static int ReadVersion(std::string_view text);

  struct Reading {
    bool readable = false;  // false: connection failure, HTTP error status or an oversized file
    int remote = 0;
    int local = 0;          // the application's own version text read the same way
  };
  // GETs `url` without a time limit of its own, logs "url = " before and "ver = " after.
  static engine::Routine ReadVersionFile(std::string url, Reading* reading);

  // An Android package is a ZIP archive: it starts with a local file header "PK\3\4".
  static bool IsAndroidPackage(std::span<const uint8_t> head);
};

}  // namespace kiosk
