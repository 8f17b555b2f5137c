// The whole engine for the code that builds on it: the core Engine together with the services
// of the layers above core (application facts, settings, machine facts, reachability, the
// network transport), and the composition step that gives an Engine those services.
//
//   engine::EngineOptions options;
//   options.virtual_time = false;
//   options.data_folder = "/var/lib/kiosk";
//   options.services = engine::MakePlatformServices;
//   engine::Engine engine(options);
//   engine.settings().SetInt("volume", 3);
//   engine.transport()->Send(...);                 // a CurlTransport, made on first use
//
// Lifetime and threading: the services live inside the Engine (see engine/core/engine_services.h):
// made in its constructor, shut down after its scenes are unloaded (transfers cancelled, the
// transport unbound, unsaved settings saved) and destroyed before its worker threads stop.
// Main thread only, but for Quit.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "engine/net/reachability.h"
#include "engine/net/transport.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"
#include "engine/platform/system_info.h"

namespace engine {

// The usual services, made from the options: the data folder (created when missing; empty:
// the per-user default), the engine's own state in its "engine" sub-folder, the machine facts
// (probed unless given), reachability on the engine's clock, and the given transport (or a
// CurlTransport made on first use), bound to the engine's main-thread queue.
std::unique_ptr<EngineServices> MakePlatformServices(Engine& engine, const EngineOptions& options);

}  // namespace engine
