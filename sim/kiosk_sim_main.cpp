// kiosk-sim: the simulated backend, content host and media server on its own,
// for a person driving the kiosk by hand.
//
//   kiosk-sim --port 8080 --games 40
//   curl 'http://127.0.0.1:8080/_sim/session/start?device=ID&seconds=300'
#include <csignal>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>

#include "sim/simulator.h"

namespace {

// Shared by the signal handler and the main loop; volatile sig_atomic_t is a type that a handler
// may portably write.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

}  // namespace

// Sets up the catalogue and queue mode before Start, so that the first request already meets them.
// A catalogue that fails to load or a port that cannot be opened ends the program with exit code
// 1.
int main(int argc, char** argv) {
  CLI::App app{"Simulated backend, content host and media server of the game kiosk"};
  int port = 0;
  int games = 40;
  std::string catalogue;
  std::string device_number = "1001";
  bool queue = false;
  app.add_option("--port", port, "port on 127.0.0.1 (0: any free port)")->check(CLI::Range(0, 65535));
  auto* games_option = app.add_option("--games", games, "generate a catalogue of N games")
                           ->check(CLI::Range(0, 100000));
  // Giving both --catalogue and --games is rejected; the default of 40 games does not count as
  // given.
  app.add_option("--catalogue", catalogue, "serve this JSON array as the catalogue")
      ->check(CLI::ExistingFile)
      ->excludes(games_option);
  app.add_option("--device-number", device_number, "\"deviceId\" of a generated catalogue");
  app.add_flag("--queue", queue, "start in queue mode (Querypaidui answers \"1\")");
  // The macro returns from main itself, for --help as well as for a bad option.
  CLI11_PARSE(app, argc, argv);

  // By default, writing to a connection the client has closed would raise SIGPIPE and end the
  // process.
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
  if (!simulator.Start()) {
    std::cerr << "kiosk-sim: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  std::cout << "kiosk-sim listening on " << simulator.BaseUrl() << "\n"
            << "backend base = content base = " << simulator.BaseUrl() << "\n\n"
            << sim::Simulator::ControlHelp() << std::flush;
  // The handler only sets the flag; the actual shutdown runs here, within about 100 ms of SIGINT
  // or SIGTERM.
  while (!g_stop) {
    struct timespec pause {0, 100'000'000};
    nanosleep(&pause, nullptr);
  }
  std::cout << "kiosk-sim stopping\n";
  simulator.Stop();
  return 0;
}
