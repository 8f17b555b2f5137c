/*
 * Registers the screen flags on a CLI11 command and, once parsing has filled them, converts them
 * into ScreenOptions, with the window size as the one value that can be refused here.
 */
#include "app/screen_flags.h"

#include <CLI/CLI.hpp>

#include <charconv>

namespace app {

// CLI11 keeps references to these fields and writes them during parsing, so flags must outlive the
// parse.
void AddScreenFlags(CLI::App& command, ScreenFlags& flags) {
  command.add_flag("--headless", flags.headless, "no window, even when a display is there");
  command.add_option("--size", flags.size, "window size WxH (the picture stays 1920x1080, scaled)");
  command.add_flag("--fullscreen", flags.fullscreen, "full-screen window");
  command.add_option("--snapshots", flags.snapshots, "write PNG snapshots of the screen into this folder");
  command.add_option("--snapshot-every", flags.snapshot_every,
                     "seconds between snapshots (besides one at every scene load)")
      ->check(CLI::NonNegativeNumber);
}

std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  auto side = [](const char* begin, const char* end) -> std::optional<int> {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Requiring ptr to reach the end rejects trailing text: "1280x720x2" splits at the first x,
    // and "720x2" stops early. An empty side fails in from_chars.
    if (ec != std::errc() || ptr != end || value < 64 || value > 16384) return std::nullopt;
    return value;
  };
  const auto w = side(text.data(), text.data() + x);
  const auto h = side(text.data() + x + 1, text.data() + text.size());
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

std::optional<engine::screen::ScreenOptions> ToScreenOptions(const ScreenFlags& flags, std::string* error) {
  engine::screen::ScreenOptions options;
  options.headless = flags.headless;
  options.fullscreen = flags.fullscreen;
  options.snapshot_dir = flags.snapshots;
  options.snapshot_every = flags.snapshot_every;
  // An empty size leaves the window fields at their defaults. *error is written only for a bad
  // size, so it must then point to a string.
  if (!flags.size.empty()) {
    const auto size = ParseWindowSize(flags.size);
    if (!size) {
      *error = "--size wants WxH, for example 1280x720";
      return std::nullopt;
    }
    options.window_width = size->first;
    options.window_height = size->second;
  }
  return options;
}

}  // namespace app
