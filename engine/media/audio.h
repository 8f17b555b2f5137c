// Audio: clips, sources that play them on game time, and a journal of every play that tests
// read and the executable may print. A clip loaded from a file holds its sound, and a source
// plays that through the AudioMixer (heard when an audio output runs); a clip made with only a
// length is silent but plays for that long all the same.
//
//   engine.resources().Add<engine::AudioClip>(
//       "warning0", std::make_shared<engine::AudioClip>("warning0", 2.5));
//   auto select = engine::AudioClip::Load("select", "/opt/kiosk/sounds/select.wav");  // or null
//   auto* source = object->AddComponent<engine::AudioSource>();
//   source->PlayOneShot(engine.resources().Load<engine::AudioClip>("warning0"));
//   source->isPlaying();                               // true for the next 2.5 s of game time
//   engine::AudioJournal::Entries().back().clip;       // "warning0"
//   engine::AudioJournal::Clear();
//
// A source plays only while active and enabled (otherwise a warning is logged and nothing is
// recorded), and disabling or deactivating it stops it. A muted play is still recorded, with
// `muted` set, as the clip still runs silently. The volume of a play (`volume` times the
// one-shot scale, 0 when muted) is fixed when it starts.
//
// Lifetime and threading: clips are shared values. AudioSource is a component, main thread only.
// The journal is process-wide, keeps the newest AudioJournal::kCapacity plays and may be read
// from any thread; its listeners run on the main thread, inside the playing call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct AudioSamples;

class AudioClip {
 public:
  // A silent clip; a negative length counts as zero.
  AudioClip(std::string name, double length_seconds);
  // A clip of these Samples (at the mixer's format); its length is theirs.
  AudioClip(std::string name, std::shared_ptr<const AudioSamples> samples);
  // Reads a sound file; null (after a logged warning) when it cannot be read.
  static std::shared_ptr<AudioClip> Load(std::string name, const std::filesystem::path& path);

  const std::string& Name() const { return name_; }
  double Length() const { return length_; }
  // Null for a silent clip.
  const std::shared_ptr<const AudioSamples>& Samples() const { return samples_; }

 private:
  std::string name_;
  double length_;
  std::shared_ptr<const AudioSamples> samples_;
};

// One play, as the journal keeps it.
struct AudioPlay {
  std::string object;  // name of the source's object
  std::string clip;
  uint64_t frame = 0;   // frame count when it started
  double time = 0.0;    // game time when it started
  float volume = 1.0f;  // source volume times the one-shot scale
  bool muted = false;
  bool one_shot = false;
};

class AudioJournal {
 public:
  static constexpr size_t kCapacity = 1000;

  AudioJournal() = delete;

  static std::vector<AudioPlay> Entries();
  static void Clear();
  // Returns an id (never 0) for RemoveListener.
  static int AddListener(std::function<void(const AudioPlay&)> listener);
  static void RemoveListener(int id);
  // Called by AudioSource for every play.
  static void Record(AudioPlay play);
};

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  bool mute = false;

  // Plays `clip` from its start, restarting it when it runs.
  void Play();
  // Plays `one_shot` alongside whatever runs; `volume_scale` multiplies `volume` for this play.
  void PlayOneShot(std::shared_ptr<AudioClip> one_shot, float volume_scale = 1.0f);
  // Stops `clip` and every one-shot.
  void Stop();
  // True while a play started here has not reached its clip's length on game time.
  bool IsPlaying() const;

  void OnDisable() override { Stop(); }
  std::string DescribeFields() const override;

 private:
  // Returns the mixer voice (0 when silent) through `voice`.
  bool Start(const AudioClip& played, float volume_scale, bool one_shot, uint64_t* voice = nullptr);

  const uint64_t mixer_owner_;  // the mixer's voices started here
  uint64_t clip_voice_ = 0;
  double clip_end_ = 0.0;       // game time at which `clip` ends
  double one_shots_end_ = 0.0;  // game time at which the last one-shot ends
};

}  // namespace engine
