// What an Engine is given from the layers above core: the application facts, the settings
// store, the machine facts, reachability and the network transport.
//
//   engine::EngineOptions options;
//   options.services = engine::MakePlatformServices;   // engine/engine.h, the usual set
//   engine::Engine engine(options);
//   engine.settings().SetInt("volume", 3);             // answered by the services
//
// Core knows these services only by name: it stores them behind this interface, calls them
// back at its own teardown (Shutdown), and never reaches into them, so the core library links
// nothing of the platform or network libraries. The composition step that makes the usual set
// lives above core (engine/engine.h); a test may hand in a set of its own.
//
// Lifetime and threading: made by the factory inside the Engine's constructor, once the clock
// and the main-thread queue stand; the Engine owns it, calls Shutdown after its scenes are
// gone and destroys it before its worker threads and its main-thread queue. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace engine {

class Application;
class Engine;
class Reachability;
class Settings;
class SystemInfo;
class Transport;
struct EngineOptions;

class EngineServices {
 public:
  virtual ~EngineServices() = default;

  virtual Application& App() = 0;
  virtual Settings& SettingsStore() = 0;
  virtual Reachability& NetworkReachability() = 0;
  virtual const SystemInfo& MachineInfo() const = 0;
  // The transport web requests go through; made on first use when none was given.
  virtual const std::shared_ptr<Transport>& NetworkTransport() = 0;

  // Any thread (a signal handler may ask to quit).
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;

  // The scenes are gone: stop transfers, unbind from the engine, save what is unsaved.
  virtual void Shutdown() = 0;
};

using EngineServicesFactory =
    std::function<std::unique_ptr<EngineServices>(Engine& engine, const EngineOptions& options)>;

}  // namespace engine
