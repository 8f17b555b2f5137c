#include "engine/screen/audio_output.h"

#include <SDL.h>
#include <fmt/format.h>
// This ALSA declares snd_lib_error_set_local after its header's own extern "C" block closes.
extern "C" {
#include <alsa/error.h>
}

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/core/log.h"
#include "engine/media/audio_mixer.h"

namespace engine {

namespace {

// ALSA, which SDL loads for its default driver, writes its own errors to stderr: eight lines
// on a machine without a sound card, before our one line says the same. They go to the log.
void LogAlsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // While ALSA probes devices it silences itself with a handler of the thread; its own default
  // handler honours that one first, and so does this.
  const snd_local_error_handler_t local = snd_lib_error_set_local(nullptr);
  snd_lib_error_set_local(local);
  if (local != nullptr) {
    local(file, line, function, err, format, args);
    va_end(args);
    return;
  }
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log::Info(fmt::format("AudioOutput: ALSA lib {}:{}:({}) {}{}{}", file != nullptr ? file : "", line,
                        function != nullptr ? function : "", text, err != 0 ? ": " : "",
                        err != 0 ? snd_strerror(err) : ""));
}

void RouteAlsaMessagesToTheLog() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&LogAlsaMessage); });
}

}  // namespace

std::atomic<bool> AudioOutput::silence_noted_{false};

AudioOutput::~AudioOutput() { Close(); }

bool AudioOutput::Open() {
  if (IsOpen()) return true;
  RouteAlsaMessagesToTheLog();
  const char* problem = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    problem = "no audio driver";
  } else {
    SDL_AudioSpec wanted{};
    wanted.freq = AudioMixer::kRate;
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
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (problem != nullptr) {
    // Said once a process: a kiosk without speakers need not repeat it at every try.
    if (!silence_noted_.exchange(true)) {
      Log::Warning(fmt::format("AudioOutput: {} ({}); running silent", problem, SDL_GetError()));
    }
    return false;
  }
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
