#include "app/demo.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>

#include "app/kiosk_app.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "kiosk/GameNetwork.h"
#include "sim/simulator.h"

namespace app {

namespace {

// Kept across scene loads: reports what reached the simulated backend and what the kiosk's
// shared state became, twice a second.
class Narrator : public engine::Component {
 public:
  explicit Narrator(sim::Simulator* simulator) : simulator_(simulator) {}

  void OnCreate() override {
    GetEngine().KeepAcrossLoads(GetGameObject());
    RegisterMethod("Report", [this] { Report(); });
    InvokeRepeating("Report", 0.5, 0.5);
  }

 private:
  void Report() {
    for (const sim::LoggedRequest& r : simulator_->Log().Entries()) {
      if (r.seq <= last_seq_) continue;
      last_seq_ = r.seq;
      Say(fmt::format("backend <- {} {}", r.method, r.target));
    }
    const std::string scene = GetEngine().ActiveSceneName();
    if (scene != scene_) {
      scene_ = scene;
      Say(fmt::format("scene \"{}\"", scene));
    }
    const size_t categories = kiosk::GameNetwork::myCustomGameTypeList.size();
    if (categories != categories_) {
      categories_ = categories;
      size_t games = 0;
      if (auto* network = GetEngine().FindComponent<kiosk::GameNetwork>()) {
        games = network->AllGames().size();
      }
      Say(fmt::format("catalogue published: {} games in {} categories, backend number {}",
                      games, categories, kiosk::GameNetwork::deviceid));
      for (const auto& [key, list] : kiosk::GameNetwork::myCustomGameTypeList) {
        Say(fmt::format("  category {:2}: {} games", key, list->size()));
      }
    }
  }
  void Say(const std::string& text) {
    std::cout << fmt::format("[demo {:6.1f}s] {}\n", GetEngine().time().time, text) << std::flush;
  }

  sim::Simulator* simulator_;
  uint64_t last_seq_ = 0;
  std::string scene_;
  size_t categories_ = 0;
};

}  // namespace

int RunDemo(const DemoOptions& options) {
  sim::Simulator simulator;
  simulator.GenerateCatalogue({.games = options.games});
  if (!simulator.Start()) {
    std::cerr << "demo: the simulator could not bind a loopback port\n";
    return 1;
  }
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / fmt::format("kiosk-demo-{}", simulator.Port());
  std::filesystem::remove_all(data);
  std::cout << fmt::format("demo: simulator at {}, data folder {}\n", simulator.BaseUrl(),
                           data.string());

  engine::EngineOptions engine_options;
  engine_options.virtual_time = false;
  engine_options.data_folder = data;
  int rc = 0;
  {
    engine::Engine engine(engine_options);
    KioskConfig config;
    config.backend = simulator.BaseUrl();
    config.content = simulator.BaseUrl();
    config.payment = simulator.BaseUrl();
    config.profile = options.profile;
    engine.CreateObject("DemoNarrator")->AddComponent<Narrator>(&simulator);
    StartKiosk(engine, config);
    if (options.stop_flag != nullptr) {
      engine.AddFrameHook(engine::Engine::Hook::kFrameEnd, [&engine, flag = options.stop_flag] {
        if (*flag) engine.Quit();
      });
    }
    engine.RunRealTime(options.seconds);
  }
  simulator.Stop();
  std::filesystem::remove_all(data);
  std::cout << "demo: done\n";
  return rc;
}

}  // namespace app
