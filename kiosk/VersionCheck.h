// What the two copies of the version check share: the loading screen's (NetWork) and the
// set-top-box launcher menu's (JoyUIBoxstickInput). File names on the content host, the reading
// of a version text, the version-file fetch, and the package download with its test that the
// file is a whole Android package.
//
//   VersionCheck::Reading reading;
//   co_await VersionCheck::ReadVersionFile(
//       GameNetwork::quorinServerUrl +
//           VersionCheck::VersionFileName(VersionCheck::Copy::kSetTopBox, GameNetwork::GetBusinessid()),
//       &reading);
//   if (!reading.readable) { ... offline text, restart ... }
//   else if (reading.remote != reading.local) { ... download PackageFileName(copy, id) ... }
//
// Lifetime and threading: a static class; the fetch and the download are routines of their
// caller (main thread) and write only into the caller's Reading or Download, which must outlive
// them (a local of the caller's routine frame does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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
  static bool IsAndroidPackage(const std::filesystem::path& path);

  // Most bytes an update package may have; a longer (or endless) answer is no package.
  static inline int64_t maxPackageBytes = int64_t{256} << 20;

  struct Download {
    bool saved = false;  // a whole Android package is at the path
    // An older file at the path could not be taken away, so nothing was asked for.
    bool path_taken = false;
    std::string error;   // otherwise why not: the request's error text, or why it was refused
  };
  // GETs `url` without a time limit into the file at `path`, written on the network thread as
  // the body arrives, so that a package never lies whole in memory. An older file of that name
  // goes first, deleted by a worker (a package of hundreds of MB takes a good part of a second
  // to delete). Kept only when it is a ZIP archive no longer than maxPackageBytes and as long as
  // "Content-Length" said; a refused or broken file is discarded.
  static engine::Routine DownloadPackage(std::string url, std::filesystem::path path,
                                         Download* download);
};

}  // namespace kiosk
