// `kiosk demo`: the simulator on loopback and the kiosk against it in real time, narrating the
// scenes, the requests the backend receives and what the kiosk makes of the answers.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

#include "app/screen_flags.h"

namespace app {

struct DemoOptions {
  double seconds = 50;
  // The paid time of the demo's player: a little over three minutes, so that the three-minute
  // warning comes a few seconds into the session rather than at once.
  int session_seconds = 185;
  int games = 45;
  std::string profile = "kiosk";
  // "demo": the recycling-list demo screen on its own instead of the kiosk.
  std::string scene;
  volatile std::sig_atomic_t* stop_flag = nullptr;  // set by a signal to end early
  ScreenFlags screen;
  std::filesystem::path log_file;  // the kiosk's own log; empty: one in the demo's data folder
  // The loopback device-id server; a taken port gives way to a free one, and the demo says so.
  int local_port = 51202;
};

int RunDemo(const DemoOptions& options);

}  // namespace app
