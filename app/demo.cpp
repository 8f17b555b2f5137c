#include "app/demo.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/log.h"

namespace app {

namespace {

// Narrates the engine's notifications and its clocks once a second.
class Narrator : public engine::Component {
 public:
  void OnCreate() override {
    engine::Log::Info(fmt::format("[{}] created in scene \"{}\"", ObjectName(),
                                  GetEngine().ActiveSceneName()));
    RegisterMethod("Tick", [this] { Tick(); });
  }
  void OnEnable() override { engine::Log::Info(fmt::format("[{}] enabled", ObjectName())); }
  void OnFirstFrame() override {
    engine::Log::Info(fmt::format("[{}] first frame at frame {}", ObjectName(),
                                  GetEngine().time().frame_count));
    InvokeRepeating("Tick", 1.0, 1.0);
  }
  void OnDestroyed() override { engine::Log::Info(fmt::format("[{}] destroyed", ObjectName())); }

 private:
  void Tick() {
    const auto& t = GetEngine().time();
    engine::Log::Info(fmt::format("[{}] {:.1f} s of game time, frame {}, {} fps target",
                                  ObjectName(), t.time, t.frame_count, t.target_frame_rate));
  }
};

}  // namespace

void RegisterDemoScenes(engine::Engine& engine) {
  engine.RegisterScene("Boot", 0, [](engine::Engine& e) {
    e.CreateObject("Boot")->AddComponent<Narrator>();
  });
  engine.RegisterScene("Launcher", 1, [](engine::Engine& e) {
    e.CreateObject("Launcher")->AddComponent<Narrator>();
  });
}

int RunDemo(const DemoOptions& options) {
  engine::EngineOptions engine_options;
  engine_options.virtual_time = false;
  engine::Engine engine(engine_options);
  RegisterDemoScenes(engine);
  engine::Log::Info(fmt::format("demo: running {} s in real time", options.seconds));
  engine.LoadSceneNow("Boot");
  engine.RunRealTime(options.seconds);
  engine::Log::Info("demo: done");
  return 0;
}

}  // namespace app
