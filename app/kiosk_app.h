// The `kiosk` executable: command line, configuration and the real-time main loop.
//
//   kiosk run --backend https://backend.example/ --content https://content.example/
//             --payment https://pay.example/ --data /var/lib/kiosk --profile kiosk
//   kiosk demo            # the simulator on loopback and the kiosk against it, narrated
//
// Runs on the main thread; returns the process exit code.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace app {

// Deployment settings. Hosts are never built in: they come from the command line or a
// configuration file (flags win over the file).
struct KioskConfig {
  std::string backend;   // backend API base, ends with "/"
  std::string content;   // content host base, ends with "/"
  std::string payment;   // payment host base, ends with "/"
  std::filesystem::path data;
  std::string profile = "kiosk";  // "kiosk" or "tvbox": which scene comes first
  double for_seconds = 0;         // stop after this long; 0 = until quit
  bool offline = false;
  std::filesystem::path log_file;
  // "Keyboard" or "Joystick": stored as the input mode (setting "Input") before the first
  // scene; empty keeps the stored mode.
  std::string input_mode;
  int local_port = 51202;  // loopback device-id server; 0 picks a free port
  int picture_memory_mib = 512;  // bound of the decoded pictures kept in memory
};

// Points the kiosk at its hosts, registers the scenes and loads the profile's first scene.
void StartKiosk(engine::Engine& engine, const KioskConfig& config);

// A host base always ends with "/".
std::string WithTrailingSlash(std::string url);

// Reads a JSON configuration file with the keys "backend", "content", "payment", "data",
// "profile", "for", "offline", "log", "localPort", "pictureMemoryMiB". Throws std::runtime_error with a readable message.
KioskConfig LoadConfigFile(const std::filesystem::path& path);

int KioskMain(int argc, char** argv);

}  // namespace app
