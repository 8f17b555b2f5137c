// Video decoding: a 1280 × 720, 30 frames-a-second preview played on the engine clock in real
// time, with the processor time it costs (target: under a quarter of one core), and the raw
// decoding rate of the same clip.
//
// The clip is made at start-up with libavcodec's H.264 encoder (a moving test pattern at a
// preview's bit rate), so no media tool and no stored file are needed.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/media/video_decoder.h"
#include "engine/media/video_player.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRate = 30;
constexpr int kSeconds = 6;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// A moving gradient with a drifting checker pattern: motion everywhere, as in a game preview.
void DrawPattern(AVFrame& frame, int index) {
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
    for (int x = 0; x < kWidth; ++x) {
      const int checker = (((x + index * 6) / 40) + ((y + index * 3) / 40)) & 1;
      row[x] = static_cast<uint8_t>((x / 5 + y / 3 + index * 4) % 200 + checker * 40 + ((x * y) & 7));
    }
  }
  for (int y = 0; y < kHeight / 2; ++y) {
    uint8_t* u = frame.data[1] + static_cast<ptrdiff_t>(y) * frame.linesize[1];
    uint8_t* v = frame.data[2] + static_cast<ptrdiff_t>(y) * frame.linesize[2];
    for (int x = 0; x < kWidth / 2; ++x) {
      u[x] = static_cast<uint8_t>(64 + (x + index * 2) % 128);
      v[x] = static_cast<uint8_t>(64 + (y * 2 + index) % 128);
    }
  }
}

void WriteClip(const fs::path& path) {
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are not part of the figures
  AVFormatContext* out = nullptr;
  Check(avformat_alloc_output_context2(&out, nullptr, "mp4", path.c_str()) >= 0, "output");
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  Check(codec != nullptr, "no encoder");
  AVStream* stream = avformat_new_stream(out, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = kWidth;
  context->height = kHeight;
  context->time_base = AVRational{1, kRate};
  context->framerate = AVRational{kRate, 1};
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->gop_size = 2 * kRate;
  context->bit_rate = 3'000'000;
  if ((out->oformat->flags & AVFMT_GLOBALHEADER) != 0) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(context->priv_data, "preset", "veryfast", 0);
  Check(avcodec_open2(context, codec, nullptr) >= 0, "encoder open");
  Check(avcodec_parameters_from_context(stream->codecpar, context) >= 0, "parameters");
  stream->time_base = context->time_base;
  Check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0, "file");
  Check(avformat_write_header(out, nullptr) >= 0, "header");

  AVFrame* frame = av_frame_alloc();
  frame->format = context->pix_fmt;
  frame->width = kWidth;
  frame->height = kHeight;
  Check(av_frame_get_buffer(frame, 0) >= 0, "frame");
  AVPacket* packet = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(context, packet) == 0) {
      av_packet_rescale_ts(packet, context->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(av_interleaved_write_frame(out, packet) >= 0, "write");
    }
  };
  for (int i = 0; i < kSeconds * kRate; ++i) {
    Check(av_frame_make_writable(frame) >= 0, "writable");
    DrawPattern(*frame, i);
    frame->pts = i;
    Check(avcodec_send_frame(context, frame) >= 0, "encode");
    drain();
  }
  avcodec_send_frame(context, nullptr);
  drain();
  av_write_trailer(out);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  avio_closep(&out->pb);
  avformat_free_context(out);
}

const fs::path& Clip() {
  static engine::testing::TempDir dir;
  static const fs::path path = [] {
    fs::path p = dir.File("preview_720p.mp4");
    WriteClip(p);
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
