/*
 * Builds the services behind an Engine and hands them out through the EngineServices interface.
 * The data folder is settled first, because the settings and the machine probe both work in a
 * sub-folder of it. A transport comes from the options or is created on the first NetworkTransport
 * call; either way it is bound to post its tasks to the engine's main thread. Shutdown undoes that
 * binding and saves pending settings.
 */
#include <cassert>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/engine.h"
#include "engine/net/curl_transport.h"

namespace engine {

namespace {

std::filesystem::path ChooseDataFolder(const std::filesystem::path& given) {
  std::filesystem::path folder = given.empty() ? DefaultDataFolder() : given;
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, so a folder that
  // cannot be created still yields its path here.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

// The engine's own files (settings, generated machine id) live in a sub-folder: the kiosk
// sweeps files that sit directly in the data folder and were not used for a week.
std::filesystem::path EngineStateFolder(const std::filesystem::path& data_folder) {
  std::filesystem::path folder = data_folder / "engine";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

class PlatformServices : public EngineServices {
 public:
  PlatformServices(Engine& engine, const EngineOptions& options)
      : engine_(engine),
        app_(ChooseDataFolder(options.data_folder)),
        settings_(EngineStateFolder(app_.DataFolder())),
        reachability_([&engine] { return engine.clock().Now(); }),
        system_info_(options.system_info != nullptr
                         ? *options.system_info
                         : SystemInfo::Probe(EngineStateFolder(app_.DataFolder()))),
        transport_(options.transport) {
    if (transport_ != nullptr) BindTransport();
  }

  Application& App() override { return app_; }
  Settings& SettingsStore() override { return settings_; }
  Reachability& NetworkReachability() override { return reachability_; }
  const SystemInfo& MachineInfo() const override { return system_info_; }

  const std::shared_ptr<Transport>& NetworkTransport() override {
    if (transport_ == nullptr) {
      transport_ = std::make_shared<CurlTransport>();
      BindTransport();
    }
    return transport_;
  }

  void Quit() override { app_.Quit(); }
  bool QuitRequested() const override { return app_.QuitRequested(); }

  void Shutdown() override {
    // Tests the member rather than calling NetworkTransport(), which would create a transport just
    // to shut it down.
    if (transport_ != nullptr) {
      // A transport shared with others lives on; nothing of this engine may be called from it.
      transport_->CancelAll();
      transport_->SetMainThreadPoster(nullptr);
    }
    if (settings_.HasUnsavedChanges()) settings_.Save();
  }

 private:
  void BindTransport() {
    // The poster captures the Engine pointer, not this object, and stays installed until Shutdown
    // replaces it with null.
    Engine* engine = &engine_;
    transport_->SetMainThreadPoster(
        [engine](Transport::Task task) { engine->PostToMain(std::move(task)); });
  }

  Engine& engine_;
  // Members are initialised in declaration order: app_ must stay above settings_ and system_info_,
  // whose initialisers call app_.DataFolder().
  Application app_;
  Settings settings_;
  Reachability reachability_;
  SystemInfo system_info_;
  std::shared_ptr<Transport> transport_;
};

}  // namespace

std::unique_ptr<EngineServices> MakePlatformServices(Engine& engine, const EngineOptions& options) {
  return std::make_unique<PlatformServices>(engine, options);
}

}  // namespace engine
