// Reads a small sound file (WAV, or another container libavformat reads with a sound stream)
// into the mixer's format.
//
//   std::string error;
//   std::shared_ptr<const engine::AudioSamples> pcm =
//       engine::DecodeAudioFile("/opt/kiosk/sounds/select.wav", &error);   // null on failure
//
// Files above kMaxBytes or running longer than kMaxSeconds are refused: clips are short.
//
// Lifetime and threading: any thread; reads the whole file, so keep it off the main thread for
// anything but the kiosk's own small clips at start-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/media/audio_mixer.h"

namespace engine {

inline constexpr int64_t kMaxAudioFileBytes = 16 << 20;
inline constexpr double kMaxAudioFileSeconds = 60.0;

std::shared_ptr<const AudioSamples> DecodeAudioFile(const std::filesystem::path& path,
                                                    std::string* error = nullptr);

}  // namespace engine
