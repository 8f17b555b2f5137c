// `kiosk demo`: the kiosk on its embedded simulated backend, narrating what happens.
#pragma once

namespace engine {
class Engine;
}

namespace app {

struct DemoOptions {
  double seconds = 5;
};

// Registers the scenes the executable can start with.
void RegisterDemoScenes(engine::Engine& engine);

int RunDemo(const DemoOptions& options);

}  // namespace app
