// Building a 2,000-game catalogue answer: the time of every frame from the one that handles
// the answer to the one that publishes the category map, and the longest of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/testing/catalogue_fixture.h"

namespace {

void BM_CatalogueBuild2000(benchmark::State& state) {
  const std::string answer = kiosk::testing::CatalogueJson(2000).dump();
  double longest_ms = 0;
  double answer_frame_ms = 0;
  double build_frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kiosk::GameNetwork::ResetSharedStateForTesting();
    kiosk::GameNetwork::serverUrl = "https://backend.test/";
    engine::EngineOptions options;
    options.run_worker_jobs_inline = false;  // parsing on a worker, as in the kiosk
    engine::testing::TestEngine test_engine(options);
    engine::Engine& engine = *test_engine;
    engine.reachability().SetOverride(engine::ReachabilityOverride::kReachable);
    test_engine.fake_transport().RespondPrefix("https://backend.test/",
                                               engine::testing::FakeResponse::Ok(answer));
    auto* network = engine.CreateObject("GameNetwork")->AddComponent<kiosk::GameNetwork>();
    // Up to the frame that sends the request.
    while (test_engine.fake_transport().requests().empty()) engine.RunFrames(1);
    state.ResumeTiming();

    int frames = 0;
    double iteration_longest = 0;
    while (kiosk::GameNetwork::myCustomGameTypeList.empty()) {
      // Frames are paced as in the kiosk, so the worker gets the time it would get there.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto start = std::chrono::steady_clock::now();
      engine.RunFrames(1);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      if (!network->AllGames().empty()) {
        if (frames == 0) answer_frame_ms = std::max(answer_frame_ms, ms);
        ++frames;
      }
      iteration_longest = std::max(iteration_longest, ms);
    }
    longest_ms = std::max(longest_ms, iteration_longest);
    build_frames = frames;
    state.PauseTiming();
    kiosk::GameNetwork::ResetSharedStateForTesting();
    state.ResumeTiming();
  }
  state.counters["longest_frame_ms"] = longest_ms;
  state.counters["first_batch_frame_ms"] = answer_frame_ms;
  state.counters["frames"] = build_frames;
}

BENCHMARK(BM_CatalogueBuild2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
