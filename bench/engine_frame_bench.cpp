// One frame step of the engine with 1,000 active components and 1,000 suspended routines.
// The routines either wait for the next frame (each is resumed every frame: the worst case)
// or for a far-off time (they only sit in the timer queue).
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "engine/testing/test_engine.h"

namespace {

class Ticker : public engine::Component {
 public:
  void OnFrame() override { ++ticks; }
  engine::Routine EveryFrame() {
    for (;;) {
      ++resumes;
      co_await engine::NextFrame();
    }
  }
  engine::Routine Sleeper() { co_await engine::WaitSeconds(1e9); }
  uint64_t ticks = 0;
  uint64_t resumes = 0;
};

void FrameStep(benchmark::State& state, bool routines_every_frame) {
  engine::testing::TestEngine test_engine;
  engine::Engine& engine = *test_engine;
  std::vector<Ticker*> tickers;
  for (int i = 0; i < 1000; ++i) {
    auto* t = engine.CreateObject("ticker")->AddComponent<Ticker>();
    (void)t->StartRoutine(routines_every_frame ? t->EveryFrame() : t->Sleeper());
    tickers.push_back(t);
  }
  engine.RunFrames(2);
  for (auto _ : state) engine.Step();
  benchmark::DoNotOptimize(tickers.front()->ticks);
  state.SetLabel("1000 components, 1000 routines");
}

void BM_FrameStep_RoutinesResumedEveryFrame(benchmark::State& state) { FrameStep(state, true); }
void BM_FrameStep_RoutinesWaitingForTime(benchmark::State& state) { FrameStep(state, false); }

BENCHMARK(BM_FrameStep_RoutinesResumedEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameStep_RoutinesWaitingForTime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
