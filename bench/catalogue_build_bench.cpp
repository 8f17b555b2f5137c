// Building a 2,000-game catalogue answer and queuing its media: the time of every frame from
// the one that handles the answer to the one that publishes the category map, and the longest
// of them. The media queue and the hand-over of the short previews to the video cache run in
// those frames too; the content host serves the pictures, the videos fail at once.
//
// BENCH_FRAMES=1 in the environment lists every frame over 0.7 ms with the main thread's own
// CPU time in it: a frame long on the clock but short in CPU time was kept waiting (on the disk,
// a lock or the scheduler) rather than busy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/testing/catalogue_fixture.h"

namespace {

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_CatalogueBuild2000(benchmark::State& state) {
  const std::string answer = kiosk::testing::CatalogueJson(2000).dump();
  const std::vector<uint8_t> png = engine::EncodePng(engine::testing::NoisyTexture(32, 32, 5));
  const std::string picture(png.begin(), png.end());
  double longest_ms = 0;
  double answer_frame_ms = 0;
  double build_frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kiosk::GameNetwork::ResetSharedStateForTesting();
    kiosk::GameNetwork::serverUrl = "https://backend.test/";
    kiosk::GameNetwork::quorinServerUrl = "https://content.test/";
    engine::EngineOptions options;
    options.run_worker_jobs_inline = false;  // parsing on a worker, as in the kiosk
    engine::testing::TestEngine test_engine(options);
    engine::Engine& engine = *test_engine;
    engine.reachability().SetOverride(engine::ReachabilityOverride::kReachable);
    test_engine.fake_transport().RespondPrefix("https://backend.test/",
                                               engine::testing::FakeResponse::Ok(answer));
    test_engine.fake_transport().RespondPrefix("https://content.test/ad/androidGameForImage/",
                                               engine::testing::FakeResponse::Ok(picture).After(0.05));
    auto* network = engine.CreateObject("GameNetwork")->AddComponent<kiosk::GameNetwork>();
    // Up to the frame that sends the request.
    while (test_engine.fake_transport().Requests().empty()) engine.RunFrames(1);
    state.ResumeTiming();

    int frames = 0;
    double iteration_longest = 0;
    while (kiosk::GameNetwork::myCustomGameTypeList.empty()) {
      // Frames are paced as in the kiosk, so the worker gets the time it would get there.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = ThreadCpuMs();
      engine.RunFrames(1);
      const double cpu_ms = ThreadCpuMs() - cpu_start;
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      if (!network->AllGames().empty()) {
        if (frames == 0) answer_frame_ms = std::max(answer_frame_ms, ms);
        ++frames;
      }
      iteration_longest = std::max(iteration_longest, ms);
      if (std::getenv("BENCH_FRAMES") != nullptr && ms > 0.7) {
        std::fprintf(stderr, "frame %d: %.3f ms (CPU %.3f ms), %zu games built\n", frames, ms, cpu_ms,
                     network->AllGames().size());
      }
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
