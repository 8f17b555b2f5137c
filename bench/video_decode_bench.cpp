// Video decoding: a 1280 × 720, 30 frames-a-second preview played on the engine clock in real
// time, with the processor time it costs (target: under a quarter of one core), and the raw
// decoding rate of the same clip.
//
// The clip is made at start-up with libavcodec's encoders (a moving test pattern at a preview's
// bit rate, H.264, with an AAC tone as its sound track), so no media tool and no stored file are
// needed. The sound track is decoded, converted and mixed as well: the loop pulls the mix each
// frame as an audio device would.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/audio_mixer.h"
#include "engine/media/video_decoder.h"
#include "engine/media/video_player.h"
#include "engine/testing/clip_writer.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRate = 30;
constexpr int kSeconds = 6;

const fs::path& Clip() {
  static engine::testing::TempDir dir;
  static const fs::path path = [] {
    fs::path p = dir.File("preview_720p.mp4");
    engine::testing::ClipSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.rate = kRate;
    spec.seconds = kSeconds;
    spec.bit_rate = 3'000'000;
    spec.sound = true;
    std::string error;
    if (!engine::testing::WriteClip(p, spec, &error)) throw std::runtime_error(error);
    return p;
  }();
  return path;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Plays the clip once through, one engine frame every 1/30 s of wall time.
void BM_Preview720pInRealTime(benchmark::State& state) {
  const fs::path& clip = Clip();
  for (auto _ : state) {
    engine::AudioMixer::Instance().SetOutputActive(true);
    std::vector<float> mix(static_cast<size_t>(engine::AudioMixer::kRate / kRate) * engine::AudioMixer::kChannels);
    float loudest = 0.0f;
    engine::EngineOptions options;
    options.run_worker_jobs_inline = false;
    engine::testing::TestEngine engine(options);
    auto* player = engine->CreateObject("preview")->AddComponent<engine::VideoPlayer>();
    bool finished = false;
    int errors = 0;
    player->AddFinishedListener([&] { finished = true; });
    player->AddErrorListener([&](int, const std::string&) { ++errors; });
    if (!player->Open(clip, true)) {
      state.SkipWithError("cannot open the clip");
      return;
    }
    while (!player->IsPrepared() && errors == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine->RunFrames(1);
    }

    const double cpu_start = ProcessCpuSeconds();
    const auto wall_start = std::chrono::steady_clock::now();
    auto next = wall_start;
    uint64_t frames = 0;
    while (!finished && errors == 0) {
      next += std::chrono::microseconds(1'000'000 / kRate);
      std::this_thread::sleep_until(next);
      engine->RunFrames(1);
      engine::AudioMixer::Instance().Mix(mix.data(), mix.size() / engine::AudioMixer::kChannels);
      for (float v : mix) loudest = std::max(loudest, v);
      ++frames;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double cpu = ProcessCpuSeconds() - cpu_start;
    state.SetIterationTime(wall);
    state.counters["core_fraction"] = cpu / wall;
    state.counters["pictures_shown"] = static_cast<double>(player->FramesShown());
    state.counters["pictures_in_clip"] = kSeconds * kRate;
    state.counters["engine_frames"] = static_cast<double>(frames);
    state.counters["errors"] = errors;
    state.counters["sound_peak"] = loudest;
    engine::AudioMixer::Instance().SetOutputActive(false);
  }
}
BENCHMARK(BM_Preview720pInRealTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Decoding and conversion alone, as fast as one thread goes.
void BM_Decode720pFlatOut(benchmark::State& state) {
  const fs::path& clip = Clip();
  uint64_t pictures = 0;
  for (auto _ : state) {
    engine::VideoDecoder::Prepared prepared = engine::VideoDecoder::Prepare(clip, {});
    if (!prepared.probe.ok) {
      state.SkipWithError(prepared.probe.text.c_str());
      return;
    }
    std::atomic<int> count{1};
    std::atomic<bool> failed{false};
    engine::VideoDecoder* decoder = prepared.decoder.get();
    decoder->Start([&](engine::VideoFrame) { ++count; decoder->ReleaseFrame(); },
                   [&](uint64_t, std::string) { failed = true; });
    while (count.load() < kSeconds * kRate && !failed.load()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    prepared.decoder.reset();
    pictures += static_cast<uint64_t>(count.load());
  }
  state.counters["pictures_per_second"] =
      benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode720pFlatOut)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
