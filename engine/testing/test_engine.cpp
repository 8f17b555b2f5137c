/*
 * Builds an engine that behaves the same on each run. Prepare fills in what the caller left unset,
 * but forces virtual time on; the result is kept in `options_`, from which Restart builds the next
 * engine, so the folder and the transport carry over.
 */
#include "engine/testing/test_engine.h"

#include <cassert>

namespace engine::testing {

// Prepare reads `dir_` and `fake_`, so both must stay declared before `options_`. The transport
// test also has to come before the options are moved from.
TestEngine::TestEngine(EngineOptions options)
    : fake_(options.transport == nullptr ? std::make_shared<FakeTransport>() : nullptr),
      options_(Prepare(std::move(options))),
      engine_(std::make_unique<Engine>(options_)) {}

TestEngine::~TestEngine() { engine_.reset(); }

EngineOptions TestEngine::Prepare(EngineOptions options) const {
  options.virtual_time = true;
  if (options.data_folder.empty()) options.data_folder = dir_.Path();
  if (!options.system_info) {
    auto values = std::make_shared<SystemInfoValues>();
    values->graphics_device_id = 4660;
    values->graphics_vendor_id = 4318;
    values->device_unique_id = "0123456789abcdef0123456789abcdef";
    values->system_memory_mb = 2048;
    options.system_info = std::move(values);
  }
  if (!options.random_seed) options.random_seed = 12345u;
  if (!options.run_worker_jobs_inline) options.run_worker_jobs_inline = true;
  if (options.transport == nullptr) options.transport = fake_;
  if (!options.services) options.services = MakePlatformServices;
  return options;
}

FakeTransport& TestEngine::fake_transport() {
  assert(fake_ != nullptr && "the options named a transport of their own");
  return *fake_;
}

Engine& TestEngine::Restart() {
  // Destroyed first, so that two engines never use the data folder at once.
  engine_.reset();
  engine_ = std::make_unique<Engine>(options_);
  return *engine_;
}

}  // namespace engine::testing
