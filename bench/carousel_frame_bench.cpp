// The carousel of "Game" with 500 tiles: one frame while the strip eases to a new selection
// (the visible tiles refreshed every tenth frame), and the build of a 500-game category from
// Restart to the first frame with the selection centred, with its longest frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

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

constexpr int kGames = 500;

// Fills the static catalogue that the scene draws on, so it has to run before LoadGame. Resetting
// first drops what an earlier benchmark left.
void PublishCategory() {
  kiosk::GameNetwork::ResetSharedStateForTesting();
  auto games = std::make_shared<kiosk::GameList>();
  for (int i = 0; i < kGames; ++i) {
    kiosk::GameTypeList g;
    g.index = std::to_string(1000 + i);
    g.name = "Game " + std::to_string(i);
    g.path = "cloud/games/game_" + std::to_string(i);
    g.bigpic = "第" + std::to_string(i) + "号游戏";
    g.doubles = "0";
    g.smallpic = "game_" + std::to_string(i) + ".png";
    g.gamevideo = "https://media.test/v/full" + std::to_string(i) + ".mp4";
    g.smallgamevideo = "https://media.test/v/short" + std::to_string(i) + ".mp4";
    // Keyed by the same file name as the game's smallpic, so each tile's picture is already in
    // memory; a 4x4 texture keeps its cost small.
    kiosk::GameNetwork::myICON[g.smallpic] =
        std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(4, 4, g.smallpic));
    games->push_back(std::move(g));
  }
  kiosk::GameNetwork::myCustomGameTypeList[0] = games;
}

// Gives the scene one second of engine time to start up. The result can be null, which both
// callers check before measuring.
kiosk::Vantrelle_Scroll* LoadGame(engine::Engine& engine) {
  scenes::RegisterKioskScenes(engine, "kiosk");
  engine.LoadScene("Game");
  engine.Advance(1.0);
  return kiosk::Vantrelle_Scroll::instance.Get();
}

void BM_GameFrameWhileCentring(benchmark::State& state) {
  PublishCategory();
  engine::testing::TestEngine test_engine;
  engine::Engine& engine = *test_engine;
  kiosk::Vantrelle_Scroll* carousel = LoadGame(engine);
  // A partly built strip would give flatteringly short frames, so anything but 500 tiles is
  // reported as an error.
  if (carousel == nullptr || carousel->buttons.size() != kGames) {
    state.SkipWithError("the strip was not built");
    return;
  }
  // Counts across the whole measurement, so the moves fall on frames 0, 15, 30 and so on.
  int frame = 0;
  for (auto _ : state) {
    // A move every 15 frames (the 0.5 s centring at 30 fps): the strip is always easing.
    if (frame++ % 15 == 0) carousel->SelectUpOrRightButton_Click();
    engine.Step();
  }
  state.counters["refreshes"] = carousel->VisibilityRefreshCount();
  state.SetLabel("500 tiles, one move every 15 frames");
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

void BM_BuildFiveHundredGameCategory(benchmark::State& state) {
  PublishCategory();
  engine::testing::TestEngine test_engine;
  engine::Engine& engine = *test_engine;
  kiosk::Vantrelle_Scroll* carousel = LoadGame(engine);
  if (carousel == nullptr) {
    state.SkipWithError("no carousel");
    return;
  }
  // Kept outside the loop: the figure is the worst frame of all iterations, not an average.
  double longest_ms = 0;
  for (auto _ : state) {
    // As the relay rebuilds on a category change, with the first tile selected afterwards.
    carousel->selectRandomAtStart = true;
    carousel->ClearButtons();
    carousel->LerpToNearestButton();
    // The clock starts after the old tiles are cleared, which leaves their teardown call out of
    // the time.
    const auto start = std::chrono::steady_clock::now();
    auto frame_start = start;
    (void)carousel->StartRoutine(carousel->Restart());
    // Settled means all 500 tiles exist, the first is selected and horizontal scrolling is
    // enabled.
    auto centred = [&] {
      return carousel->buttons.size() == kGames && carousel->selectedElementID == 0 &&
             carousel->scrollRect->horizontal;
    };
    int frames = 0;
    // The cap ends an iteration whose strip never settles; its time is still recorded, and a count
    // of 200 frames hints at it.
    while (frames < 200) {
      engine.Step();
      const auto now = std::chrono::steady_clock::now();
      longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(now - frame_start).count());
      frame_start = now;
      ++frames;
      // Stops after the fourth frame at the earliest, even if the condition holds sooner.
      if (centred() && frames > 3) break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Overwritten each time, so the report shows the last iteration's count.
    state.counters["frames"] = frames;
  }
  state.counters["longest_frame_ms"] = longest_ms;
  state.SetLabel("Restart to the first centred frame, 500 games");
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

BENCHMARK(BM_GameFrameWhileCentring)->Unit(benchmark::kMicrosecond);
// Manual time makes the benchmark use the value from SetIterationTime, so the preparation in each
// iteration is not counted.
BENCHMARK(BM_BuildFiveHundredGameCategory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
