// kiosk-sim: the simulated backend, content host and media server on its own,
// for a person driving the kiosk by hand.
//
//   kiosk-sim --port 8080 --games 40 --business-code 1234=57
//   curl 'http://127.0.0.1:8080/_sim/session/start?device=ID&seconds=300'
#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "sim/simulator.h"

namespace {

// Shared by the signal handler and the main loop; volatile sig_atomic_t is a type that a handler
// may portably write.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

// "CODE=ID": a business code and the decimal business id its provisioning file answers.
std::string AddBusinessCode(const std::string& text, std::map<std::string, std::string>& codes) {
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0) return "--business-code wants CODE=ID, for example 1234=57";
  const std::string id = text.substr(eq + 1);
  int value = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  if (id.empty() || error != std::errc() || end != id.data() + id.size()) {
    return "--business-code " + text + ": the business id is not a decimal integer";
  }
  codes[text.substr(0, eq)] = std::to_string(value);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Simulated backend, content host and media server of the game kiosk"};
  int port = 0;
  int games = 40;
  std::string catalogue;
  std::string device_number = "1001";
  bool queue = false;
  std::map<std::string, std::string> codes = {{sim::kDefaultBusinessCode, std::to_string(sim::kDefaultBusinessId)}};
  app.add_option("--port", port, "port on 127.0.0.1 (0: any free port)")->check(CLI::Range(0, 65535));
  auto* games_option = app.add_option("--games", games, "generate a catalogue of N games")
                           ->check(CLI::Range(0, 100000));
  app.add_option("--catalogue", catalogue, "serve this JSON array as the catalogue")
      ->check(CLI::ExistingFile)
      ->excludes(games_option);
  app.add_option("--device-number", device_number, "\"deviceId\" of a generated catalogue");
  app.add_flag("--queue", queue, "start in queue mode (Querypaidui answers \"1\")");
  app.add_option_function<std::vector<std::string>>(
         "--business-code",
         [&codes](const std::vector<std::string>& values) {
           for (const std::string& value : values) {
             if (std::string error = AddBusinessCode(value, codes); !error.empty()) throw CLI::ValidationError(error);
           }
         },
         "serve business code CODE as business id ID (CODE=ID, may be repeated; " +
             std::string(sim::kDefaultBusinessCode) + "=" + std::to_string(sim::kDefaultBusinessId) +
             " unless given here)")
      ->allow_extra_args(false);
  CLI11_PARSE(app, argc, argv);

  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  sim::Simulator simulator(sim::SimulatorOptions{.port = port});
  if (!catalogue.empty()) {
    std::string error;
    if (!simulator.LoadCatalogueFile(catalogue, &error)) {
      std::cerr << "kiosk-sim: " << error << "\n";
      return 1;
    }
  } else {
    sim::CatalogueOptions options;
    options.games = games;
    options.device_number = device_number;
    simulator.GenerateCatalogue(options);
  }
  simulator.State().SetQueueMode(queue);
  for (const auto& [code, id] : codes) simulator.State().SetProvisioningCode(code, id);
  if (!simulator.Start()) {
    std::cerr << "kiosk-sim: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  std::cout << "kiosk-sim listening on " << simulator.BaseUrl() << "\n"
            << "backend base = content base = " << simulator.BaseUrl() << "\n";
  for (const auto& [code, id] : codes) std::cout << "business code " << code << " -> business id " << id << "\n";
  std::cout << "\n"
            << sim::Simulator::ControlHelp() << std::flush;
  while (!g_stop) {
    struct timespec pause {0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
  std::cout << "kiosk-sim stopping\n";
  simulator.Stop();
  return 0;
}
