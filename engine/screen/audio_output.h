// The sound card: opens SDL's audio device and feeds it the AudioMixer's mix.
//
//   engine::AudioOutput audio;
//   audio.Open();          // false: no device; the kiosk runs silent, said once in the log
//   ...                    // sources and video players now sound
//   audio.Close();         // also on destruction
//
// While open, the mixer takes plays (AudioMixer::SetOutputActive); closing silences it. The
// driver is SDL's choice (SDL_AUDIODRIVER picks one, "dummy" for tests and headless runs).
//
// Lifetime and threading: main thread. The device's own thread calls the mixer; Close stops
// that thread before returning. One output at a time per process.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

class AudioOutput {
 public:
  static constexpr int kBufferFrames = 1024;  // about 21 ms at the mixer's rate

  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  bool Open();
  void Close();
  bool IsOpen() const { return device_ != 0; }

  // What the device was handed so far: frames, and the largest sample since the last reset.
  uint64_t FramesMixed() const { return frames_mixed_.load(); }
  float PeakSinceReset() const { return peak_.load(); }
  void ResetPeak() { peak_.store(0.0f); }

 private:
  static void Fill(void* self, uint8_t* stream, int length);

  uint32_t device_ = 0;
  std::atomic<uint64_t> frames_mixed_{0};
  std::atomic<float> peak_{0.0f};
};

}  // namespace engine
