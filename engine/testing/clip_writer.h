// Writes small video files for tests and benchmarks with libavcodec's encoders: a moving test
// pattern, optionally with a sine tone as its sound track, so no media tool is needed.
//
//   engine::testing::ClipSpec spec;
//   spec.width = 1280; spec.height = 720; spec.rate = 30; spec.seconds = 6; spec.sound = true;
//   std::string error;
//   if (!engine::testing::WriteClip(dir.File("clip.mp4"), spec, &error)) FAIL() << error;
//
// H.264 (libx264) when the library has it, MPEG-4 part 2 otherwise, or the encoder the clip
// names; AAC sound; MP4 container, Matroska for a path ending in ".mkv". The With... functions
// forge the header of a clip written so, for tests of hostile files.
// Lifetime and threading: plain functions, any thread.
#pragma once

#include <cstdint>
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
  std::string encoder;      // a libavcodec encoder name ("ffv1"); empty: H.264 or MPEG-4
  int reference_frames = 0;  // H.264 pictures kept for reference; 0: the encoder's choice
};

bool WriteClip(const std::filesystem::path& path, const ClipSpec& spec, std::string* error = nullptr);

// The MP4 `clip` with its first track's sample table declaring `samples` samples of one fixed
// size, all in its first chunk: the index a reader builds for it grows with the count, however
// small the file. Empty when `clip` has no such table.
std::string WithDeclaredSamples(std::string clip, uint32_t samples);
// The MP4 `clip` with its first sample entry announcing a picture of width × height; the
// pictures themselves stay as they were. Empty when `clip` has no sample entry.
std::string WithAnnouncedSize(std::string clip, int width, int height);

}  // namespace engine::testing
