// `kiosk demo`: the simulator on loopback and the kiosk against it in real time, narrating the
// scenes, the requests the backend receives and what the kiosk makes of the answers.
#pragma once

#include <csignal>
#include <string>

namespace app {

struct DemoOptions {
  double seconds = 50;
  int session_seconds = 35;  // the paid time of the demo's player
  int games = 45;
  std::string profile = "kiosk";
  // "demo": the recycling-list demo screen on its own instead of the kiosk.
  std::string scene;
  volatile std::sig_atomic_t* stop_flag = nullptr;  // set by a signal to end early
};

int RunDemo(const DemoOptions& options);

}  // namespace app
