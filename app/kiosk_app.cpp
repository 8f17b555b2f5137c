#include "app/kiosk_app.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <fstream>
#include <iostream>

#include "app/demo.h"
#include "app/desktop_host.h"
#include "engine/platform/host_activity.h"
#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/screen/audio_output.h"
#include "engine/screen/sdl_input.h"
#include "engine/screen/screen_front_end.h"
#include "kiosk/Deployment.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "kiosk/LocalWebServer.h"
#include "scenes/KioskScenes.h"

namespace app {

// The hosts, port and picture limit go into static state that outlives the engine, so they must be
// set before the scene load at the end, and a later start in the same process overwrites them.
void StartKiosk(engine::Engine& engine, const KioskConfig& config) {
  kiosk::GameNetwork::serverUrl = WithTrailingSlash(config.backend);
  kiosk::GameNetwork::quorinServerUrl = WithTrailingSlash(config.content);
  kiosk::paymentServerUrl = WithTrailingSlash(config.payment);
  kiosk::LocalWebServer::configuredPort = config.local_port;
  // The shift turns MiB into bytes: 512 becomes 536870912. Widening to size_t comes first because
  // 2048 MiB would already overflow a 32-bit int.
  kiosk::ImageDownloader::SetMemoryLimitBytes(static_cast<size_t>(config.picture_memory_mib) << 20);
  engine.reachability().SetBackendHost(config.backend);
  if (config.offline) engine.reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  // Every device the input system knows reaches the relays' action sets from the first frame.
  engine::input::InputSystem::Install(engine);
  // KioskMain checks --input while parsing, so in a run only the configuration file can bring
  // another word this far; it is logged and startup goes on with the stored mode.
  if (config.input_mode == "Keyboard" || config.input_mode == "Joystick") {
    engine.settings().SetString("Input", config.input_mode);
  } else if (!config.input_mode.empty()) {
    engine::Log::Error("input mode \"" + config.input_mode + "\" is neither Keyboard nor Joystick");
  }
  scenes::RegisterKioskScenes(engine, config.profile);
  engine.LoadSceneNow(scenes::FirstScene(config.profile));
}

// An empty URL stays empty rather than becoming "/", which keeps RunKiosk's check for missing
// hosts working after KioskMain has normalised them. Applying it twice changes nothing.
std::string WithTrailingSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url.push_back('/');
  return url;
}

// A key that is absent or holds the wrong type leaves the default: "localPort": "51333", a string,
// still gives 51202. An unreadable file, a top level that is no object and an integer out of range
// throw.
KioskConfig LoadConfigFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read configuration file " + path.string());
  // With exceptions off, malformed text yields a discarded value, which is not an object either,
  // so the next check catches both bad syntax and a valid array.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) {
    throw std::runtime_error("configuration file " + path.string() + " is not a JSON object");
  }
  KioskConfig config;
  // contains() has to come first, because operator[] on a non-const object would insert a null
  // under a missing key.
  auto text = [&](const char* key, std::string& out) {
    if (j.contains(key) && j[key].is_string()) out = j[key].get<std::string>();
  };
  text("backend", config.backend);
  text("content", config.content);
  text("payment", config.payment);
  text("profile", config.profile);
  text("input", config.input_mode);
  std::string data, log;
  text("data", data);
  text("log", log);
  config.data = data;
  config.log_file = log;
  if (j.contains("for") && j["for"].is_number()) config.for_seconds = j["for"].get<double>();
  if (j.contains("offline") && j["offline"].is_boolean()) config.offline = j["offline"].get<bool>();
  if (j.contains("localPort") && j["localPort"].is_number_integer()) {
    // Read as 64 bits and checked before narrowing; cast straight to int, 4294967376 would
    // typically wrap to the valid-looking port 80.
    const auto port = j["localPort"].get<int64_t>();
    if (port < 0 || port > 65535) {
      throw std::runtime_error("configuration file " + path.string() + ": localPort is not a port");
    }
    config.local_port = static_cast<int>(port);
  }
  if (j.contains("pictureMemoryMiB") && j["pictureMemoryMiB"].is_number_integer()) {
    const auto mib = j["pictureMemoryMiB"].get<int64_t>();
    // Same bounds as the --picture-memory-mib flag, so both sources accept the same values.
    if (mib < 1 || mib > 65536) {
      throw std::runtime_error("configuration file " + path.string() + ": pictureMemoryMiB is out of range");
    }
    config.picture_memory_mib = static_cast<int>(mib);
  }
  return config;
}

namespace {

// volatile sig_atomic_t is a type a signal handler may write; the handler does nothing else, and
// ordinary code acts on the flag later.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int RunKiosk(const KioskConfig& config, std::vector<std::string> argv) {
  if (!config.log_file.empty() && !engine::Log::OpenFile(config.log_file)) {
    std::cerr << "kiosk: cannot open log file " << config.log_file << "\n";
    return 1;
  }
  if (config.backend.empty() || config.content.empty()) {
    std::cerr << "kiosk: --backend and --content are required (no host is built in)\n";
    return 2;
  }
  std::string screen_error;
  const auto screen_options = ToScreenOptions(config.screen, &screen_error);
  if (!screen_options) {
    std::cerr << "kiosk: " << screen_error << "\n";
    return 2;
  }
  engine::EngineOptions options;
  options.virtual_time = false;
  options.services = engine::MakePlatformServices;
  options.data_folder = config.data;
  auto host = std::make_shared<DesktopHost>(DesktopHostOptions{.argv = std::move(argv)});
  using Clock = std::chrono::steady_clock;
  auto seconds_now = [] {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  };
  std::optional<double> run_end;
  if (config.for_seconds > 0) run_end = seconds_now() + config.for_seconds;
  {
    // Without a sound card the kiosk runs silent; the output says so once.
    engine::AudioOutput audio;
    audio.Open();
    // Keyboards, remotes and game controllers; made before the engine, whose frame-start hook
    // pumps it ahead of the input update.
    engine::SdlInput input;
    input.Open();
    engine::Engine engine(options);
    input.InstallPump(engine);
    engine::HostBridge::SetCurrentActivity(host);
    StartKiosk(engine, config);
    engine::screen::ScreenFrontEnd screen(engine, *screen_options);
    // Keys the window loop polls go to the input devices as well.
    screen.AddEventHook([&input](const SDL_Event& event) { return input.HandleEvent(event); });
    engine.AddFrameHook(engine::Engine::Hook::kFrameEnd, [&engine] {
      if (g_stop) engine.Quit();
    });
    engine.RunRealTime(config.for_seconds);
    engine::HostBridge::SetCurrentActivity(nullptr);
    kiosk::GameNetwork::CleanupAndroidJavaObjects();
  }
  engine::Log::Info("kiosk stopped");
  // A restart asked for by the kiosk happens once the engine is gone, after the delay it asked
  // for, and never past the end of a run bounded by --for.
  if (!host->RestartRequested() || g_stop) return 0;
  const RestartPlan plan = host->PlanRestart(seconds_now(), run_end);
  engine::Log::Info(fmt::format("host: restart in {:.1f} s", plan.wait_seconds));
  const double wake = seconds_now() + plan.wait_seconds;
  while (!g_stop && seconds_now() < wake) {
    std::this_thread::sleep_for(std::chrono::milliseconds(
        static_cast<int>(std::clamp((wake - seconds_now()) * 1000.0, 1.0, 100.0))));
  }
  if (g_stop || !plan.restart) return 0;
  return host->ExecRestart(plan.argv);
}

}  // namespace

int KioskMain(int argc, char** argv) {
  CLI::App cli{"Game kiosk front end"};
  cli.require_subcommand(1);

  KioskConfig flags;
  std::filesystem::path config_file;
  CLI::App* run = cli.add_subcommand("run", "run the kiosk in real time");
  run->add_option("--backend", flags.backend, "backend API base URL");
  run->add_option("--content", flags.content, "content host base URL");
  run->add_option("--payment", flags.payment, "payment host base URL");
  run->add_option("--data", flags.data, "persistent data folder");
  run->add_option("--profile", flags.profile, "which scene comes first")
      ->check(CLI::IsMember({"kiosk", "tvbox"}));
  run->add_option("--for", flags.for_seconds, "stop cleanly after this many seconds");
  run->add_flag("--offline", flags.offline, "report the internet as unreachable");
  run->add_option("--input", flags.input_mode,
                  "input mode to store: Keyboard or Joystick (a remote needs Joystick)")
      ->check(CLI::IsMember({"Keyboard", "Joystick"}));
  run->add_option("--log", flags.log_file, "write every log line to this file");
  run->add_option("--local-port", flags.local_port, "port of the loopback device-id server (default 51202)")
      ->check(CLI::Range(0, 65535));
  run->add_option("--picture-memory-mib", flags.picture_memory_mib,
                  "memory bound of the decoded pictures in MiB (default 512)")
      ->check(CLI::Range(1, 65536));
  run->add_option("--config", config_file, "JSON file with the same settings");
  AddScreenFlags(*run, flags.screen);

  DemoOptions demo_options;
  CLI::App* demo = cli.add_subcommand("demo", "run the kiosk against its simulated backend");
  demo->add_option("--for", demo_options.seconds, "how long to run");
  demo->add_option("--games", demo_options.games, "games in the simulated catalogue");
  demo->add_option("--session", demo_options.session_seconds, "paid seconds of the demo player");
  demo->add_option("--profile", demo_options.profile, "which scene comes first")
      ->check(CLI::IsMember({"kiosk", "tvbox"}));
  demo->add_option("--scene", demo_options.scene, "show one stand-alone screen instead: demo")
      ->check(CLI::IsMember({"demo"}));
  demo->add_option("--log", demo_options.log_file, "write the kiosk's own log to this file");
  demo->add_option("--local-port", demo_options.local_port,
                   "port of the loopback device-id server (default 51202; a free one when it is taken)")
      ->check(CLI::Range(0, 65535));
  AddScreenFlags(*demo, demo_options.screen);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  engine::Log::SetConsole(engine::LogConsole::kStdout);

  if (*demo) {
    demo_options.stop_flag = &g_stop;
    return RunDemo(demo_options);
  }

  KioskConfig config;
  if (!config_file.empty()) {
    try {
      config = LoadConfigFile(config_file);
    } catch (const std::exception& e) {
      std::cerr << "kiosk: " << e.what() << "\n";
      return 2;
    }
  }
  // Flags given on the command line win over the file.
  if (run->count("--backend")) config.backend = flags.backend;
  if (run->count("--content")) config.content = flags.content;
  if (run->count("--payment")) config.payment = flags.payment;
  if (run->count("--data")) config.data = flags.data;
  if (run->count("--profile")) config.profile = flags.profile;
  if (run->count("--for")) config.for_seconds = flags.for_seconds;
  if (run->count("--offline")) config.offline = flags.offline;
  if (run->count("--log")) config.log_file = flags.log_file;
  if (run->count("--input")) config.input_mode = flags.input_mode;
  if (run->count("--local-port")) config.local_port = flags.local_port;
  config.screen = flags.screen;
  if (run->count("--picture-memory-mib")) config.picture_memory_mib = flags.picture_memory_mib;
  config.backend = WithTrailingSlash(config.backend);
  config.content = WithTrailingSlash(config.content);
  config.payment = WithTrailingSlash(config.payment);
  return RunKiosk(config, std::vector<std::string>(argv, argv + argc));
}

}  // namespace app
