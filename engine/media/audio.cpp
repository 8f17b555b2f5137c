/*
 * Plays clips on game time and journals each play that starts. Play and PlayOneShot both go
 * through Start, which hands the samples to the mixer and records the entry. The end times kept in
 * the source, not the mixer's voices, decide IsPlaying, so a play lasts its clip's length even
 * when the mixer gives no voice.
 */
#include "engine/media/audio.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/observable_journal.h"
#include "engine/media/audio_file.h"
#include "engine/media/audio_mixer.h"

namespace engine {

namespace {

ObservableJournal<AudioPlay>& Journal() {
  // Never destroyed, so a source torn down by a static destructor can still be stopped.
  static auto* journal = new ObservableJournal<AudioPlay>(AudioJournal::kCapacity);
  return *journal;
}

}  // namespace

AudioClip::AudioClip(std::string name, double length_seconds)
    : name_(std::move(name)), length_(std::max(0.0, length_seconds)) {}

// Members initialize in declaration order, so length_ reads samples before samples_ moves from it.
// Declaring samples_ ahead of length_ would make every length 0.
AudioClip::AudioClip(std::string name, std::shared_ptr<const AudioSamples> samples)
    : name_(std::move(name)),
      length_(samples != nullptr ? samples->Seconds() : 0.0),
      samples_(std::move(samples)) {}

std::shared_ptr<AudioClip> AudioClip::Load(std::string name, const std::filesystem::path& path) {
  std::string error;
  std::shared_ptr<const AudioSamples> samples = DecodeAudioFile(path, &error);
  if (samples == nullptr) {
    Log::Warning(fmt::format("AudioClip {}: cannot read {}: {}", name, path.string(), error));
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(samples));
}

AudioSource::AudioSource() : mixer_owner_(AudioMixer::NewOwner()) {}
AudioSource::~AudioSource() { AudioMixer::Instance().StopOwner(mixer_owner_); }

std::vector<AudioPlay> AudioJournal::Entries() { return Journal().Entries(); }
void AudioJournal::Clear() { Journal().Clear(); }
int AudioJournal::AddListener(std::function<void(const AudioPlay&)> listener) {
  return Journal().AddListener(std::move(listener));
}
void AudioJournal::RemoveListener(int id) { Journal().RemoveListener(id); }
void AudioJournal::Record(AudioPlay play) { Journal().Record(std::move(play)); }

bool AudioSource::Start(const AudioClip& played, float volume_scale, bool one_shot, uint64_t* voice) {
  if (!IsActiveAndEnabled()) {
    Log::Warning(fmt::format("AudioSource on {} cannot play {} while disabled or inactive",
                             ObjectName(), played.Name()));
    return false;
  }
  const FrameTime& time = GetEngine().Time();
  const float play_volume = volume * volume_scale;
  // Muting silences the voice but not the journal's figure: volume 0.5 with a scale of 0.5 is
  // recorded as 0.25 with muted set.
  const uint64_t started = AudioMixer::Instance().Play(played.Samples(), mute ? 0.0f : play_volume,
                                                       mixer_owner_);
  if (voice != nullptr) *voice = started;
  AudioJournal::Record({ObjectName(), played.Name(), time.frame_count, time.time, play_volume,
                        mute, one_shot});
  return true;
}

void AudioSource::Play() {
  if (!clip) {
    Log::Warning("AudioSource on " + ObjectName() + " has no clip to play");
    return;
  }
  AudioMixer::Instance().Stop(clip_voice_);  // Play restarts the clip
  clip_voice_ = 0;
  if (Start(*clip, 1.0f, false, &clip_voice_)) clip_end_ = GetEngine().Time().time + clip->Length();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> one_shot, float volume_scale) {
  if (!one_shot) {
    Log::Warning("AudioSource on " + ObjectName() + " was asked to play a missing clip");
    return;
  }
  if (Start(*one_shot, volume_scale, true)) {
    // The later end wins: a 2.5 s one-shot started at 10 ends at 12.5, and a 1 s one started at 11
    // must not pull that back to 12.
    one_shots_end_ = std::max(one_shots_end_, GetEngine().Time().time + one_shot->Length());
  }
}

void AudioSource::Stop() {
  // Stopping by owner also reaches the one-shots, whose voice ids are not kept.
  AudioMixer::Instance().StopOwner(mixer_owner_);
  clip_voice_ = 0;
  clip_end_ = 0.0;
  one_shots_end_ = 0.0;
}

bool AudioSource::IsPlaying() const {
  if (GetGameObject() == nullptr) return false;
  // A clip counts as finished once game time is within kTimeEpsilon of its end, so rounding in the
  // time does not keep it playing for another frame.
  return GetEngine().Time().time + kTimeEpsilon < std::max(clip_end_, one_shots_end_);
}

std::string AudioSource::DescribeFields() const {
  return fmt::format("clip={} volume={:.3g} mute={} playing={}",
                     clip ? "\"" + clip->Name() + "\"" : std::string("none"), volume, mute,
                     IsPlaying());
}

}  // namespace engine
