// An engine on virtual time with its own empty data folder and fixed machine facts, for tests.
//
//   engine::testing::TestEngine test_engine;
//   engine::Engine& engine = *test_engine;
//   engine.Advance(300);   // five virtual minutes, no sleeping
//
// The folder is removed after the engine is gone. Main thread only.
#pragma once

#include <memory>

#include "engine/engine.h"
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

 private:
  EngineOptions Prepare(EngineOptions options) const;

  TempDir dir_;
  EngineOptions options_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace engine::testing
