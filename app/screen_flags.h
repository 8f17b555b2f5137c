// The screen flags that `kiosk run` and `kiosk demo` share: window or headless, window size,
// full screen, snapshots.
//
//   app::ScreenFlags flags;
//   app::AddScreenFlags(*run, flags);                  // --headless --size --fullscreen ...
//   std::string error;
//   auto options = app::ToScreenOptions(flags, &error);  // nothing, with a reason, when bad
//   engine::screen::ScreenFrontEnd screen(engine, *options);
//
// Lifetime and threading: plain values and functions, main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/screen/screen_front_end.h"

namespace CLI {
class App;
}  // namespace CLI

namespace app {

struct ScreenFlags {
  bool headless = false;
  std::string size;  // "WxH"; empty: fit the display
  bool fullscreen = false;
  std::filesystem::path snapshots;
  double snapshot_every = 0;
};

void AddScreenFlags(CLI::App& command, ScreenFlags& flags);

// "1280x720" into its two sides; nothing for anything else or a side outside 64 .. 16384.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text);

std::optional<engine::screen::ScreenOptions> ToScreenOptions(const ScreenFlags& flags, std::string* error);

}  // namespace app
