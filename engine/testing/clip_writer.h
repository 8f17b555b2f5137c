// Writes small video files for tests and benchmarks with libavcodec's encoders: a moving test
// pattern, optionally with a sine tone as its sound track, so no media tool is needed.
//
//   engine::testing::ClipSpec spec;
//   spec.width = 1280; spec.height = 720; spec.rate = 30; spec.seconds = 6; spec.sound = true;
//   std::string error;
//   if (!engine::testing::WriteClip(dir.File("clip.mp4"), spec, &error)) FAIL() << error;
//
// H.264 (libx264) when the library has it, MPEG-4 part 2 otherwise; AAC sound; MP4 container.
// Lifetime and threading: a plain function, any thread.
#pragma once

#include <filesystem>
#include <string>

namespace engine::testing {

struct ClipSpec {
  int width = 64;
  int height = 36;
  int rate = 10;
  double seconds = 1.0;
  int bit_rate = 200'000;
  bool sound = false;
  double tone_hz = 440.0;
  double tone_level = 0.5;  // of full scale
};

bool WriteClip(const std::filesystem::path& path, const ClipSpec& spec, std::string* error = nullptr);

}  // namespace engine::testing
