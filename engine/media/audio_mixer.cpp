/*
 * Sums playing voices into an output buffer. Clip voices walk a position through shared samples,
 * while stream voices consume the floats that PushStream appends; both sit in voices_, guarded by
 * mutex_ because callers and the output may run on different threads. Play and OpenStream return 0
 * when they start nothing, and Stop and PushStream ignore that id.
 */
#include "engine/media/audio_mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {
namespace {

// NaN is tested first because std::clamp would hand it back unchanged, and one such voice would
// spoil the whole mix.
float ClampVolume(float volume) { return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

constexpr size_t kStreamFloats =
    static_cast<size_t>(AudioMixer::kStreamSeconds * AudioMixer::kRate) * AudioMixer::kChannels;

}  // namespace

size_t AudioSamples::Frames() const { return interleaved.size() / AudioMixer::kChannels; }
double AudioSamples::Seconds() const { return static_cast<double>(Frames()) / AudioMixer::kRate; }

AudioMixer& AudioMixer::Instance() {
  static AudioMixer* mixer = new AudioMixer();  // outlives every thread that may still call it
  return *mixer;
}

uint64_t AudioMixer::NewOwner() {
  // The first owner is 1, which leaves 0 free as the value StopOwner ignores.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

void AudioMixer::SetOutputActive(bool active) {
  std::lock_guard lock(mutex_);
  active_ = active;
  // Streams go too, so ids from before match nothing afterwards and a producer has to open a new
  // stream once output is active again.
  if (!active) voices_.clear();
}

bool AudioMixer::OutputActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

uint64_t AudioMixer::Play(std::shared_ptr<const AudioSamples> samples, float volume, uint64_t owner) {
  if (samples == nullptr || samples->interleaved.empty()) return 0;
  std::lock_guard lock(mutex_);
  if (!active_ || voices_.size() >= kMaxVoices) return 0;
  Voice voice;
  voice.id = ++last_id_;
  voice.owner = owner;
  voice.volume = ClampVolume(volume);
  voice.samples = std::move(samples);
  voices_.push_back(std::move(voice));
  return voices_.back().id;
}

void AudioMixer::Stop(uint64_t voice) {
  if (voice == 0) return;
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopOwner(uint64_t owner) {
  if (owner == 0) return;
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [owner](const Voice& v) { return v.owner == owner; });
}

uint64_t AudioMixer::OpenStream(float volume) {
  std::lock_guard lock(mutex_);
  if (!active_ || voices_.size() >= kMaxVoices) return 0;
  Voice voice;
  voice.id = ++last_id_;
  voice.volume = ClampVolume(volume);
  voice.stream = true;
  voices_.push_back(std::move(voice));
  return voices_.back().id;
}

// Call with mutex_ held, and do not keep the pointer past the lock: another call may erase the
// voice.
AudioMixer::Voice* AudioMixer::Find(uint64_t id) {
  for (Voice& v : voices_) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

void AudioMixer::PushStream(uint64_t stream, const float* interleaved, size_t frames) {
  if (stream == 0 || interleaved == nullptr) return;
  std::lock_guard lock(mutex_);
  Voice* voice = Find(stream);
  if (voice == nullptr || !voice->stream) return;
  const size_t count = frames * kChannels;
  voice->pending.insert(voice->pending.end(), interleaved, interleaved + count);
  if (voice->pending.size() > kStreamFloats) {
    // Drops the oldest sound so that a producer running ahead cannot grow the buffer or its delay
    // without bound. Rounding down to whole frames keeps the channels aligned: with two channels,
    // an excess of 5 floats would remove 4.
    const size_t excess = voice->pending.size() - kStreamFloats;
    voice->pending.erase(voice->pending.begin(),
                         voice->pending.begin() + static_cast<std::ptrdiff_t>(excess - excess % kChannels));
  }
}

void AudioMixer::ClearStream(uint64_t stream) {
  std::lock_guard lock(mutex_);
  if (Voice* voice = Find(stream)) voice->pending.clear();
}

void AudioMixer::SetPaused(uint64_t voice, bool paused) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice)) v->paused = paused;
}

void AudioMixer::SetVolume(uint64_t voice, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(voice)) v->volume = ClampVolume(volume);
}

void AudioMixer::Mix(float* out, size_t frames) {
  const size_t count = frames * kChannels;
  std::fill(out, out + count, 0.0f);
  std::lock_guard lock(mutex_);
  for (Voice& voice : voices_) {
    if (voice.paused) continue;
    if (voice.stream) {
      // A stream that has run short adds what it has, and the rest of the buffer keeps the other
      // voices or silence.
      const size_t n = std::min(count, voice.pending.size());
      for (size_t i = 0; i < n; ++i) out[i] += voice.pending[i] * voice.volume;
      voice.pending.erase(voice.pending.begin(), voice.pending.begin() + static_cast<std::ptrdiff_t>(n));
      continue;
    }
    const std::vector<float>& data = voice.samples->interleaved;
    // Finished clips are erased at the end of each Mix, so position is still below data.size() and
    // the subtraction cannot wrap. With 1000 floats, position 900 and count 256, n is 100 and the
    // clip then leaves.
    const size_t n = std::min(count, data.size() - voice.position);
    for (size_t i = 0; i < n; ++i) out[i] += data[voice.position + i] * voice.volume;
    voice.position += n;
  }
  // A finished clip leaves; a stream stays until it is stopped.
  std::erase_if(voices_, [](const Voice& v) {
    return !v.stream && v.position >= v.samples->interleaved.size();
  });
  // Clamping waits until every voice is added: 0.8 + 0.7 - 0.6 comes out as 0.9, where clamping
  // after each voice would give 0.4.
  for (size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

size_t AudioMixer::ActiveVoices() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

}  // namespace engine
