// Video decoding: a 1280 × 720, 30 frames-a-second preview played on the engine clock in real
// time, with the processor time it costs (target: under a quarter of one core), and the raw
// decoding rate of the same clip. Then the longest main-thread frame (target: under one frame,
// 33 ms) while players are stopped as the attract loop stops them: a file too large for the
// screen (8192 × 8192, whose pictures take over a second each) opened again and again, and a
// heavy stream the player takes (4096 × 2160 lossless) closed and opened in the middle of its
// pictures, 0.2 s after each start.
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

// Lossless pictures (FFV1) decode slowly, and more so the larger they are.
fs::path LosslessClip(const char* name, int width, int height, int pictures) {
  static engine::testing::TempDir dir;
  fs::path p = dir.File(name);
  engine::testing::ClipSpec spec;
  spec.width = width;
  spec.height = height;
  spec.rate = 10;
  spec.seconds = pictures / 10.0;
  spec.encoder = "ffv1";
  std::string error;
  if (!engine::testing::WriteClip(p, spec, &error)) throw std::runtime_error(error);
  return p;
}

// Runs engine frames at 30 a second of wall time and keeps the longest one; `work` is done in
// the frame, before the engine's own steps, as a component's frame step would do it.
class FrameWatch {
 public:
  explicit FrameWatch(engine::testing::TestEngine& engine) : engine_(engine) {}
  template <typename Work>
  void Frame(Work work) {
    next_ += std::chrono::microseconds(1'000'000 / kRate);
    std::this_thread::sleep_until(next_);
    const auto start = std::chrono::steady_clock::now();
    work();
    engine_->RunFrames(1);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    longest_ms_ = std::max(longest_ms_, ms);
  }
  double LongestMs() const { return longest_ms_; }

 private:
  engine::testing::TestEngine& engine_;
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
  double longest_ms_ = 0;
};

// The attract loop's way with a file: open it, and when it ends or fails, close it and open
// the next (here the same file again).
void BM_LongestFrameRefusingAnOversizedVideo(benchmark::State& state) {
  static const fs::path clip = LosslessClip("huge_8192.mkv", 8192, 8192, 2);
  for (auto _ : state) {
    engine::EngineOptions options;
    options.run_worker_jobs_inline = false;
    engine::testing::TestEngine engine(options);
    auto* player = engine->CreateObject("attract")->AddComponent<engine::VideoPlayer>();
    bool next = true;
    int opens = 0;
    int refusals = 0;
    int played = 0;
    player->AddErrorListener([&](int, const std::string&) {
      ++refusals;
      next = true;
    });
    player->AddFinishedListener([&] {
      ++played;
      next = true;
    });
    FrameWatch watch(engine);
    auto open_next = [&] {
      if (!next) return;
      next = false;
      player->Close();
      player->Open(clip, true);
      ++opens;
    };
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 4 * kRate; ++frame) watch.Frame(open_next);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["longest_frame_ms"] = watch.LongestMs();
    state.counters["opens"] = opens;
    state.counters["refused"] = refusals;
    state.counters["played_through"] = played;
  }
}
BENCHMARK(BM_LongestFrameRefusingAnOversizedVideo)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LongestFrameStoppingAPlayerMidPicture(benchmark::State& state) {
  static const fs::path clip = LosslessClip("heavy_4096x2160.mkv", 4096, 2160, 10);
  for (auto _ : state) {
    engine::EngineOptions options;
    options.run_worker_jobs_inline = false;
    engine::testing::TestEngine engine(options);
    auto* player = engine->CreateObject("preview")->AddComponent<engine::VideoPlayer>();
    player->SetLooping(true);
    int errors = 0;
    int stops = 0;
    player->AddErrorListener([&](int, const std::string&) { ++errors; });
    FrameWatch watch(engine);
    const auto start = std::chrono::steady_clock::now();
    player->Open(clip, true);
    int playing_frames = 0;
    auto reopen_while_playing = [&] {
      if (!player->IsPlaying() || ++playing_frames < 6) return;
      playing_frames = 0;
      ++stops;
      player->Open(clip, true);  // closes the one playing first
    };
    for (int frame = 0; frame < 6 * kRate; ++frame) watch.Frame(reopen_while_playing);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["longest_frame_ms"] = watch.LongestMs();
    state.counters["stopped_while_playing"] = stops;
    state.counters["errors"] = errors;
  }
}
BENCHMARK(BM_LongestFrameStoppingAPlayerMidPicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
