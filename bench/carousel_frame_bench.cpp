// The carousel of "Game" with a strip of 200, 500 or 2,000 tiles (the benchmark's argument):
// one frame while the strip eases to a new selection (the visible tiles refreshed every tenth
// frame), the build of a category from ClearButtons and Restart to the first frame with the
// selection centred, and leaving "Game" for "Main" with the whole strip torn down. The build
// and the leave report their longest frame: that is what a player sees as a stall.
//
//   ./build/bench/carousel_frame_bench --benchmark_filter=/2000
//   BENCH_FRAMES=1 ./build/bench/carousel_frame_bench --benchmark_filter=Build   # every frame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "carousel/Vantrelle_Scroll.h"
#include "engine/engine.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameTypeList.h"
#include "scenes/KioskScenes.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void PublishCategory(int games_count) {
  kiosk::GameNetwork::ResetSharedStateForTesting();
  auto games = std::make_shared<kiosk::GameList>();
  for (int i = 0; i < games_count; ++i) {
    kiosk::GameTypeList g;
    g.index = std::to_string(1000 + i);
    g.name = "Game " + std::to_string(i);
    g.path = "cloud/games/game_" + std::to_string(i);
    g.bigpic = "第" + std::to_string(i) + "号游戏";
    g.doubles = "0";
    g.smallpic = "game_" + std::to_string(i) + ".png";
    g.gamevideo = "https://media.test/v/full" + std::to_string(i) + ".mp4";
    g.smallgamevideo = "https://media.test/v/short" + std::to_string(i) + ".mp4";
    kiosk::GameNetwork::myICON[g.smallpic] =
        std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(4, 4, g.smallpic));
    games->push_back(std::move(g));
  }
  kiosk::GameNetwork::myCustomGameTypeList[0] = games;
}

// A category of `tiles` games, the engine with the kiosk's scenes and, as the first scene of
// the kiosk leaves it, a session object kept across loads (the backend never answers, so the
// catalogue stays the bench's).
void Prepare(engine::testing::TestEngine& test_engine, size_t tiles) {
  PublishCategory(static_cast<int>(tiles));
  test_engine.fake_transport().SetDefault(engine::testing::FakeResponse::Never());
  engine::Engine& engine = *test_engine;
  scenes::RegisterKioskScenes(engine, "kiosk");
  // GameNetwork keeps its object across loads itself.
  engine::GameObject* session = engine.CreateObject("GameNetwork");
  session->AddComponent<kiosk::GameNetwork>();
}

// "Game" loaded and its strip built and centred, or null.
kiosk::Vantrelle_Scroll* EnterGame(engine::Engine& engine, size_t tiles) {
  engine.LoadScene("Game");
  for (int frames = 0; frames < 600; ++frames) {
    engine.Step();
    kiosk::Vantrelle_Scroll* carousel = kiosk::Vantrelle_Scroll::instance.Get();
    if (carousel != nullptr && carousel->buttons.size() == tiles && carousel->selectedElementID >= 0 &&
        carousel->scrollRect->horizontal) {
      engine.Advance(0.5);
      return carousel;
    }
  }
  return nullptr;
}

// One frame, timed from `since` (work done just before Step for the frame counts with it);
// the longest so far kept in `longest_ms`.
double TimedStep(engine::Engine& engine, Clock::time_point& since, double& longest_ms) {
  engine.Step();
  const auto now = Clock::now();
  const double ms = Ms(now - since);
  longest_ms = std::max(longest_ms, ms);
  since = now;
  return ms;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

void BM_GameFrameWhileCentring(benchmark::State& state) {
  const auto tiles = static_cast<size_t>(state.range(0));
  engine::testing::TestEngine test_engine;
  Prepare(test_engine, tiles);
  engine::Engine& engine = *test_engine;
  kiosk::Vantrelle_Scroll* carousel = EnterGame(engine, tiles);
  if (carousel == nullptr) {
    state.SkipWithError("the strip was not built");
    return;
  }
  std::vector<double> frames_ms;
  int frame = 0;
  for (auto _ : state) {
    // A move every 15 frames (the 0.5 s centring at 30 fps): the strip is always easing.
    if (frame++ % 15 == 0) carousel->SelectUpOrRightButton_Click();
    const auto start = Clock::now();
    engine.Step();
    const double ms = Ms(Clock::now() - start);
    frames_ms.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["p99_ms"] = Percentile(frames_ms, 0.99);
  state.counters["max_ms"] = Percentile(frames_ms, 1.0);
  state.counters["refreshes"] = carousel->VisibilityRefreshCount();
  state.SetLabel(std::to_string(tiles) + " tiles, one move every 15 frames");
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

void BM_BuildCategory(benchmark::State& state) {
  const auto tiles = static_cast<size_t>(state.range(0));
  engine::testing::TestEngine test_engine;
  Prepare(test_engine, tiles);
  engine::Engine& engine = *test_engine;
  kiosk::Vantrelle_Scroll* carousel = EnterGame(engine, tiles);
  if (carousel == nullptr) {
    state.SkipWithError("the strip was not built");
    return;
  }
  const bool list_frames = std::getenv("BENCH_FRAMES") != nullptr;
  double longest_ms = 0;
  int frames = 0;
  for (auto _ : state) {
    // As the relay rebuilds on a category change, with the first tile selected afterwards;
    // the old strip's teardown is counted in the frames that follow.
    carousel->selectRandomAtStart = true;
    carousel->ClearButtons();
    carousel->LerpToNearestButton();
    const auto start = Clock::now();
    (void)carousel->StartRoutine(carousel->Restart());
    auto centred = [&] {
      return carousel->buttons.size() == tiles && carousel->selectedElementID == 0 &&
             carousel->scrollRect->horizontal;
    };
    auto frame_start = start;
    for (frames = 0; frames < 600; ++frames) {
      const double ms = TimedStep(engine, frame_start, longest_ms);
      if (list_frames) std::fprintf(stderr, "build of %zu, frame %d: %.2f ms\n", tiles, frames, ms);
      if (frames >= 3 && centred()) break;
    }
    ++frames;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!centred()) state.SkipWithError("the rebuilt strip was not centred");
  }
  state.counters["frames"] = frames;
  state.counters["longest_frame_ms"] = longest_ms;
  state.SetLabel("ClearButtons + Restart to the first centred frame, " + std::to_string(tiles) + " games");
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

void BM_LeaveGame(benchmark::State& state) {
  const auto tiles = static_cast<size_t>(state.range(0));
  engine::testing::TestEngine test_engine;
  Prepare(test_engine, tiles);
  engine::Engine& engine = *test_engine;
  double longest_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (EnterGame(engine, tiles) == nullptr) {
      state.SkipWithError("the strip was not built");
      return;
    }
    state.ResumeTiming();
    const auto start = Clock::now();
    engine.LoadScene("Main");
    auto frame_start = start;
    // The frame that unloads "Game" and builds "Main", and a few of "Main" after it.
    for (int frames = 0; frames < 5; ++frames) TimedStep(engine, frame_start, longest_ms);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (engine.ActiveSceneName() != "Main") state.SkipWithError("\"Main\" was not loaded");
  }
  state.counters["longest_frame_ms"] = longest_ms;
  state.SetLabel("\"Game\" to \"Main\", " + std::to_string(tiles) + " tiles torn down");
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

BENCHMARK(BM_GameFrameWhileCentring)->Arg(200)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_BuildCategory)->Arg(200)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_LeaveGame)->Arg(200)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
