// An engine on virtual time with its own empty data folder and fixed machine facts, for tests.
//
//   engine::testing::TestEngine test_engine;
//   engine::Engine& engine = *test_engine;
//   engine.Advance(300);   // five virtual minutes, no sleeping
//
// Unless the options name a transport, web requests go to a FakeTransport that the test
// scripts through fake_transport(); it survives Restart() with its rules and log.
//
// The folder is removed after the engine is gone. Main thread only.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/temp_dir.h"

namespace engine::testing {

class TestEngine {
 public:
  explicit TestEngine(EngineOptions options = {});
  ~TestEngine();
  TestEngine(const TestEngine&) = delete;
  TestEngine& operator=(const TestEngine&) = delete;

  Engine& operator*() { return *engine_; }
  Engine* operator->() { return engine_.get(); }
  const std::filesystem::path& DataFolder() const { return dir_.Path(); }
  // Destroys the engine and makes a new one on the same data folder, as a process restart.
  Engine& Restart();
  // The scripted transport; only when the options named no transport of their own.
  FakeTransport& fake_transport();

 private:
  EngineOptions Prepare(EngineOptions options) const;

  TempDir dir_;
  std::shared_ptr<FakeTransport> fake_;
  EngineOptions options_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace engine::testing
