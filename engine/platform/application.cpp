/*
 * Keeps the version text and data folder, counts quit requests, and works out where data lives by
 * default. DefaultDataFolder picks a base from XDG_DATA_HOME or from HomeFolder, then creates the
 * kiosk folder beneath it.
 */
#include "engine/platform/application.h"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/core/log.h"

#ifndef KIOSK_VERSION
#define KIOSK_VERSION "1"
#endif

namespace engine {
namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // No HOME (a service started without an environment): ask the password database.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // The call can return 0 with a null result when the user has no entry. pw_dir points into
  // buffer, so it must become a path before this function returns.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir) {
    return result->pw_dir;
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace

Application::Application(std::filesystem::path data_folder)
    : version_(KIOSK_VERSION), data_folder_(std::move(data_folder)) {}

void Application::Quit() {
  // fetch_add returns the count before the increment, so just the first request logs.
  if (quit_count_.fetch_add(1) == 0) Log::Info("Application: quit requested");
}

std::filesystem::path DefaultDataFolder() {
  std::filesystem::path base;
  // Relative values are to be ignored, as the XDG rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    base = HomeFolder() / ".local" / "share";
  }
  std::filesystem::path folder = base / "kiosk";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    Log::Error(fmt::format("Application: cannot create data folder {}: {}", folder.string(),
                           error.message()));
  }
  return folder;
}

}  // namespace engine
