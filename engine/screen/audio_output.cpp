/*
 * Connects an SDL audio device to the AudioMixer. Open starts the audio subsystem and the device,
 * and SDL then calls Fill on its own thread to pull mixed samples and update the counters. Close
 * undoes this in an order that ends the callbacks before the object can go away.
 */
#include "engine/screen/audio_output.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/log.h"
#include "engine/media/audio_mixer.h"

namespace engine {

AudioOutput::~AudioOutput() { Close(); }

bool AudioOutput::Open() {
  if (IsOpen()) return true;
  const char* problem = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    problem = "no audio driver";
  } else {
    SDL_AudioSpec wanted{};
    wanted.freq = AudioMixer::kRate;
    // Fill treats the buffer as native floats, so this format and that cast must change together.
    wanted.format = AUDIO_F32SYS;
    wanted.channels = AudioMixer::kChannels;
    wanted.samples = kBufferFrames;
    wanted.callback = &AudioOutput::Fill;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    // No changes allowed: SDL converts to what the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_ == 0) {
      problem = "no audio device";
      // Balances the successful init above; device_ stays 0, so a later Open can try again.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (problem != nullptr) {
    // Said once: a kiosk without speakers tries again at every start, not every frame.
    static std::once_flag said;
    const std::string error = SDL_GetError();
    std::call_once(said, [&] {
      Log::Warning(fmt::format("AudioOutput: {} ({}); running silent", problem, error));
    });
    return false;
  }
  // The device opens paused, so the mixer is made active before the first callback can run.
  AudioMixer::Instance().SetOutputActive(true);
  SDL_PauseAudioDevice(device_, 0);
  Log::Info(fmt::format("AudioOutput: {} at {} Hz", SDL_GetCurrentAudioDriver(), AudioMixer::kRate));
  return true;
}

void AudioOutput::Close() {
  if (!IsOpen()) return;
  AudioMixer::Instance().SetOutputActive(false);
  SDL_CloseAudioDevice(device_);  // waits for the device thread
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Fill(void* self, uint8_t* stream, int length) {
  auto* output = static_cast<AudioOutput*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  // The length is in bytes, and a frame holds one float per channel.
  const size_t frames = static_cast<size_t>(length) / (sizeof(float) * AudioMixer::kChannels);
  AudioMixer::Instance().Mix(out, frames);
  float peak = 0.0f;
  for (size_t i = 0; i < frames * AudioMixer::kChannels; ++i) peak = std::max(peak, std::fabs(out[i]));
  float seen = output->peak_.load();
  // A failed exchange reloads seen, so the loop retries only while this peak is still the larger.
  // That keeps it correct when ResetPeak runs on another thread.
  while (peak > seen && !output->peak_.compare_exchange_weak(seen, peak)) {
  }
  output->frames_mixed_ += frames;
}

}  // namespace engine
