// The kiosk on virtual time against the simulator over real loopback HTTP.
//
//   KioskHarness k;                       // simulator started, kiosk not yet
//   k.sim.GenerateCatalogue({.games = 45});
//   k.StartKiosk();                       // first scene of the kiosk profile
//   ASSERT_TRUE(k.RunUntil([&] { return !GameNetwork::myCustomGameTypeList.empty(); }));
//
// Frames run on virtual time; between frames the harness sleeps a little so that answers
// from the network thread arrive. RunUntil gives up after a real-time limit.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/kiosk_app.h"
#include "engine/net/curl_transport.h"
#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LocalWebServer.h"
#include "kiosk/ShowUserInfo.h"
#include "sim/simulator.h"

namespace kiosk::testing {

class KioskHarness {
 public:
  KioskHarness() {
    GameNetwork::ResetSharedStateForTesting();
    sim.Start();
    engine::EngineOptions options;
    options.transport = std::make_shared<engine::CurlTransport>();
    test_engine = std::make_unique<engine::testing::TestEngine>(options);
    // The simulator's sessions run on the kiosk's (virtual) wall clock, read from its own
    // threads through a copy the frames keep up to date.
    now_ = static_cast<int64_t>(engine().clock().UnixTime());
    engine().AddFrameHook(engine::Engine::Hook::kFrameStart, [this] {
      now_ = static_cast<int64_t>(engine().clock().UnixTime());
    });
    sim.State().SetClock([this] { return now_.load(); });
    engine::HostBridge::SetCurrentActivity(host);
  }
  ~KioskHarness() {
    engine::HostBridge::SetCurrentActivity(nullptr);
    test_engine.reset();
    sim.Stop();
    GameNetwork::ResetSharedStateForTesting();
    LocalWebServer::configuredPort = LocalWebServer::kDefaultPort;
  }

  engine::Engine& engine() { return **test_engine; }

  // A provisioned device (business id -16, the number of a merchant without an id of its own)
  // whose agreement was accepted on an earlier run, unless told otherwise.
  void StartKiosk(const std::string& profile = "kiosk", bool agreement_accepted = true,
                  bool provisioned = true) {
    if (provisioned && !engine().settings().HasKey("businessid")) engine().settings().SetInt("businessid", -16);
    if (agreement_accepted) {
      engine().settings().SetInt("isuserXieyiFirst", 1);
    } else {
      engine().settings().DeleteKey("isuserXieyiFirst");
    }
    app::KioskConfig config;
    config.backend = sim.BaseUrl();
    config.content = sim.BaseUrl();
    config.payment = sim.BaseUrl();
    config.profile = profile;
    config.local_port = 0;  // a free port: tests running side by side must not collide
    app::StartKiosk(engine(), config);
  }

  // Runs frames until `done` holds; false after `limit` of real time.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      engine().RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // What the screens show, as the input-road tests ask it.
  bool InScene(const std::string& name) {
    return RunUntil([&] { return engine().ActiveSceneName() == name; });
  }
  bool Shown(const char* object) {
    engine::GameObject* found = engine().FindObject(object);
    return found != nullptr && found->ActiveInHierarchy();
  }
  bool AgreementShown() { return Shown("AgreementPanel"); }
  // The carousel scenes may open on the help picture, which closes itself some seconds after
  // its picture arrived over the network: on virtual time those seconds can pass before the
  // picture is there, so advancing alone is no wait for it.
  bool HelpClosed() {
    return RunUntil([&] { return !Shown("HelpImage"); });
  }
  bool ExitDialogOpen() {
    auto* panel = engine().FindComponent<ShowUserInfo>();
    return panel != nullptr && panel->ExitDialog != nullptr && panel->ExitDialog->ActiveSelf();
  }

  sim::Simulator sim;
  std::unique_ptr<engine::testing::TestEngine> test_engine;
  std::shared_ptr<engine::testing::RecordingHost> host =
      std::make_shared<engine::testing::RecordingHost>();

 private:
  std::atomic<int64_t> now_{0};
};

}  // namespace kiosk::testing
