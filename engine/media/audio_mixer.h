// The sound the process makes: voices (clips playing once) and streams (a video's sound track)
// mixed into one stereo float signal that the audio output pulls.
//
//   engine::AudioMixer& mixer = engine::AudioMixer::Instance();
//   uint64_t voice = mixer.Play(clip->samples(), 0.5f, owner);   // 0 when nothing can sound
//   mixer.StopOwner(owner);
//   uint64_t stream = mixer.OpenStream(1.0f);
//   mixer.PushStream(stream, pcm, frames);                       // decoder thread
//   mixer.Mix(out, frames);                                      // the device's thread
//
// Everything is at kRate samples a second, kChannels channels interleaved. Plays and streams
// are taken only while an output is active (an audio device pulls); without one the kiosk is
// silent and nothing piles up. At most kMaxVoices voices sound at once (a new one beyond that
// is dropped) and a stream holds at most kStreamSeconds ahead (older sound is dropped first).
//
// Lifetime and threading: one per process, alive until exit. Every call may come from any
// thread; each holds a lock for a short copy or mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// Decoded sound at the mixer's rate and channel count.
struct AudioSamples {
  std::vector<float> interleaved;
  size_t Frames() const;
  double Seconds() const;
};

class AudioMixer {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr size_t kMaxVoices = 32;
  static constexpr double kStreamSeconds = 1.0;

  static AudioMixer& Instance();

  // Set by the audio output while its device runs. Turning it off silences everything.
  void SetOutputActive(bool active);
  bool OutputActive() const;

  // Returns the voice id, or 0 when nothing was started (no output, no samples, too many).
  uint64_t Play(std::shared_ptr<const AudioSamples> samples, float volume, uint64_t owner);
  void Stop(uint64_t voice);
  void StopOwner(uint64_t owner);
  // A new owner id for StopOwner, never 0.
  static uint64_t NewOwner();

  // A stream sounds what is pushed, in order; 0 when there is no output.
  uint64_t OpenStream(float volume);
  void PushStream(uint64_t stream, const float* interleaved, size_t frames);
  void ClearStream(uint64_t stream);
  void SetPaused(uint64_t voice, bool paused);
  void SetVolume(uint64_t voice, float volume);

  // Fills `out` with `frames` frames of the mix, clipped to -1 .. 1.
  void Mix(float* out, size_t frames);
  size_t ActiveVoices() const;

 private:
  AudioMixer() = default;

  struct Voice {
    uint64_t id = 0;
    uint64_t owner = 0;
    float volume = 1.0f;
    bool paused = false;
    bool stream = false;
    std::shared_ptr<const AudioSamples> samples;  // clip
    size_t position = 0;                          // in floats
    std::deque<float> pending;                    // stream
  };
  Voice* Find(uint64_t id);

  mutable std::mutex mutex_;
  bool active_ = false;
  uint64_t last_id_ = 0;
  std::vector<Voice> voices_;
};

}  // namespace engine
