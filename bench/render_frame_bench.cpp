// Drawing in software: one 1920x1080 frame of the busiest screen, the same screen standing
// still (nothing drawn), next to the engine's own frame step on the same scene, and an hour of
// virtual time with drawing on every frame.
//
// The busiest screen is the carousel scene "Game" as the kiosk builds and lays it out, with a
// strip of 50 tiles (a 240x135 picture and a caption each) and a full-screen background
// picture over it, the worst the carousel shows at once.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/screen/font_library.h"
#include "engine/screen/screen_front_end.h"
#include "engine/screen/software_target.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_raw_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "scenes/KioskScenes.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

std::shared_ptr<engine::Texture> Picture(int w, int h, uint8_t shade) {
  auto texture = std::make_shared<engine::Texture>(w, h, "picture");
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      texture->SetPixel(x, y, engine::Rgba8{static_cast<uint8_t>(x * 255 / w), shade,
                                            static_cast<uint8_t>(y * 255 / h), 255});
    }
  }
  return texture;
}

RectTransform* Rect(GameObject* object, glm::vec2 pos, glm::vec2 size) {
  auto* rect = object->AddComponent<RectTransform>();
  rect->anchoredPosition = pos;
  rect->sizeDelta = size;
  return rect;
}

// 50 tiles in five rows of ten over the carousel's canvas, and a background picture under them.
void AddStrip(engine::Engine& engine) {
  GameObject* canvas = engine.FindObject("Canvas");
  if (canvas == nullptr) return;
  GameObject* back = engine.CreateObject("StripBackground", canvas);
  Rect(back, {0, 0}, {1920, 1080});
  back->AddComponent<engine::ui::Image>()->sprite =
      std::make_shared<engine::Sprite>(Picture(1920, 1080, 40));
  back->SetAsFirstSibling();
  GameObject* strip = engine.CreateObject("Strip", canvas);
  Rect(strip, {260, 0}, {1400, 1080});
  for (int i = 0; i < 50; ++i) {
    GameObject* tile = engine.CreateObject(fmt::format("tile{}", i), strip);
    const float x = -560.0f + 140.0f * static_cast<float>(i % 10) * 0.9f;
    const float y = 400.0f - 190.0f * static_cast<float>(i / 10);
    Rect(tile, {x, y}, {240, 135})->localScale = glm::vec3(i == 7 ? 1.25f : 1.0f);
    tile->AddComponent<engine::ui::Image>()->sprite =
        std::make_shared<engine::Sprite>(Picture(240, 135, static_cast<uint8_t>(i * 5)));
    GameObject* caption = engine.CreateObject("name", tile);
    Rect(caption, {0, -90}, {240, 44});
    auto* text = caption->AddComponent<engine::ui::Text>();
    text->text = fmt::format("游戏 {:03} Game", i);
    text->fontSize = 28;
    text->alignment = engine::ui::TextAnchor::kMiddleCenter;
  }
}

struct BusyScene {
  BusyScene() {
    engine::Engine& e = *test_engine;
    scenes::RegisterKioskScenes(e, "kiosk");
    e.LoadSceneNow("Game");
    AddStrip(e);
    e.RunFrames(3);
  }
  ~BusyScene() { kiosk::GameNetwork::ResetSharedStateForTesting(); }
  engine::testing::TestEngine test_engine;
};

void BM_RenderFrame_BusiestScene1920x1080(benchmark::State& state) {
  BusyScene scene;
  engine::screen::FontLibrary fonts;
  engine::screen::SoftwareTarget target(1920, 1080, fonts);
  target.Draw(*scene.test_engine);  // uploads and text rendering happen once
  for (auto _ : state) target.Draw(*scene.test_engine);
  const auto& stats = target.Scenes().Stats();
  state.SetLabel(fmt::format("{} images, {} texts", stats.images, stats.texts));
}
BENCHMARK(BM_RenderFrame_BusiestScene1920x1080)->Unit(benchmark::kMillisecond);

// The same scene standing still, as a window draws it: the walk that finds nothing changed
// and leaves the picture alone. This, not a drawn frame, is what a still screen costs.
void BM_StillFrame_BusiestScene1920x1080(benchmark::State& state) {
  BusyScene scene;
  engine::screen::FontLibrary fonts;
  engine::screen::SoftwareTarget target(1920, 1080, fonts);
  target.Draw(*scene.test_engine);
  int drawn = 0;
  for (auto _ : state) drawn += target.Scenes().DrawIfChanged(*scene.test_engine) ? 1 : 0;
  state.SetLabel(fmt::format("{} of {} frames drawn", drawn, state.iterations()));
}
BENCHMARK(BM_StillFrame_BusiestScene1920x1080)->Unit(benchmark::kMicrosecond);

void BM_EngineFrameStep_BusiestScene(benchmark::State& state) {
  BusyScene scene;
  for (auto _ : state) scene.test_engine->Step();
}
BENCHMARK(BM_EngineFrameStep_BusiestScene)->Unit(benchmark::kMicrosecond);

// The same step with a headless screen front end and no snapshots: it must add nothing.
void BM_EngineFrameStep_BusiestSceneHeadlessScreen(benchmark::State& state) {
  BusyScene scene;
  engine::screen::ScreenOptions options;
  options.headless = true;
  engine::screen::ScreenFrontEnd screen(*scene.test_engine, options);
  for (auto _ : state) scene.test_engine->Step();
}
BENCHMARK(BM_EngineFrameStep_BusiestSceneHeadlessScreen)->Unit(benchmark::kMicrosecond);

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// An hour of virtual time, drawn every frame: the attract screen and the carousel take turns
// every 30 s (each load destroys one scene's objects and pictures and makes the next), new
// pictures arrive all the time and a video texture changes every frame. Resident memory after
// the first five minutes and at the end are the figures; uploads must go with their owners.
void BM_HourOfDrawing_MemoryStaysFlat(benchmark::State& state) {
  for (auto _ : state) {
    engine::testing::TestEngine test_engine;
    engine::Engine& e = *test_engine;
    scenes::RegisterKioskScenes(e, "kiosk");
    e.SetTargetFrameRate(10);
    engine::screen::FontLibrary fonts;
    engine::screen::SoftwareTarget target(640, 360, fonts);
    auto video = std::make_shared<engine::Texture>(320, 180, "video");
    long rss_at_5min = 0;
    size_t most_uploads = 0;
    int frame = 0;
    for (double t = 0; t < 3600; t += 0.1, ++frame) {
      if (frame % 300 == 0) {
        e.LoadSceneNow(frame % 600 == 0 ? "Main" : "Game");
        if (e.ActiveSceneName() == "Game") AddStrip(e);
        GameObject* holder = e.CreateObject("VideoHolder");
        Rect(holder, {0, 0}, {1920, 1080});
        holder->AddComponent<engine::ui::Canvas>();
        GameObject* surface = e.CreateObject("VideoSurface", holder);
        Rect(surface, {0, 300}, {480, 270});
        surface->AddComponent<engine::ui::RawImage>()->texture = video;
      }
      // A fresh picture every second somewhere on screen (a head picture, a downloaded tile).
      if (frame % 10 == 0) {
        if (GameObject* holder = e.FindObject("VideoHolder")) {
          GameObject* fresh = e.CreateObject("Fresh", holder);
          Rect(fresh, {-400, -300}, {200, 200});
          fresh->AddComponent<engine::ui::Image>()->sprite =
              std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(200, 200, "fresh"));
          if (GameObject* old = holder->FindChild("Fresh"); old != nullptr && old != fresh) e.Destroy(old);
        }
      }
      video->Fill(engine::Rgba8{static_cast<uint8_t>(frame), 0, 0, 255});
      e.Step();
      target.Draw(e);
      most_uploads = std::max(most_uploads, target.Scenes().Textures().PictureCount());
      if (frame == 3000) rss_at_5min = ResidentKilobytes();
    }
    const long rss_end = ResidentKilobytes();
    state.counters["rss_5min_MiB"] = static_cast<double>(rss_at_5min) / 1024.0;
    state.counters["rss_60min_MiB"] = static_cast<double>(rss_end) / 1024.0;
    state.counters["growth_MiB"] = static_cast<double>(rss_end - rss_at_5min) / 1024.0;
    state.counters["most_uploads"] = static_cast<double>(most_uploads);
    state.counters["frames"] = frame;
    kiosk::GameNetwork::ResetSharedStateForTesting();
  }
}
BENCHMARK(BM_HourOfDrawing_MemoryStaysFlat)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
