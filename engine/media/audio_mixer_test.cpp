/*
 * Checks the mixer by pulling its output by hand: a test starts sound through an AudioSource or on
 * the mixer itself, calls Mix as a device would, and compares peaks and voice counts. Full-scale
 * input turns each expected peak into simple arithmetic on the volumes. The mixer is shared by the
 * whole process, so the fixture switches its output on and off around each test. The last test
 * uses no output and covers the decoding of sound files.
 */
#include "engine/media/audio_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/media/audio.h"
#include "engine/media/audio_file.h"
#include "engine/testing/file_io.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path Fixture(const char* name) { return fs::path(KIOSK_ENGINE_FIXTURES) / name; }

// Full-scale square wave, so that the mix's peak is the volume applied.
std::shared_ptr<const AudioSamples> Square(double seconds) {
  auto samples = std::make_shared<AudioSamples>();
  const size_t frames = static_cast<size_t>(seconds * AudioMixer::kRate);
  for (size_t i = 0; i < frames; ++i) {
    // The sign flips every 24 frames, which is 1000 Hz at 48000 frames a second. Each sample has
    // magnitude 1, so even a short stretch shows the full peak.
    const float v = (i / 24) % 2 == 0 ? 1.0f : -1.0f;
    samples->interleaved.push_back(v);
    samples->interleaved.push_back(v);
  }
  return samples;
}

float Peak(const std::vector<float>& pcm) {
  float peak = 0.0f;
  for (float v : pcm) peak = std::max(peak, std::fabs(v));
  return peak;
}

// Mixing moves the playing voices on, so successive calls hear successive parts of a clip.
std::vector<float> MixFrames(size_t frames) {
  std::vector<float> out(frames * AudioMixer::kChannels);
  AudioMixer::Instance().Mix(out.data(), frames);
  return out;
}

// The mixer is process-wide: each test starts with an output and leaves none behind.
class AudioMixerTest : public ::testing::Test {
 protected:
  AudioMixerTest() { AudioMixer::Instance().SetOutputActive(true); }
  // Silences whatever the test left sounding, also when an assertion ended it early.
  ~AudioMixerTest() override { AudioMixer::Instance().SetOutputActive(false); }
  AudioMixer& mixer = AudioMixer::Instance();
};

TEST_F(AudioMixerTest, SourcePlaysClipsAtTheirVolumeUntilTheyEnd) {
  testing::TestEngine engine;
  auto* source = engine->CreateObject("speaker")->AddComponent<AudioSource>();
  auto clip = std::make_shared<AudioClip>("beep", Square(0.1));
  EXPECT_NEAR(clip->Length(), 0.1, 1e-3);

  struct Case {
    float source_volume;
    float scale;
    bool mute;
    float peak;
  };
  // Volume and scale multiply: 0.5 * 0.5 gives 0.25, while 1.0 * 3.0 is clipped to 1. The muted
  // case still takes up a voice and runs out like the others, at peak 0.
  for (const Case& c : {Case{1.0f, 1.0f, false, 1.0f}, Case{0.5f, 0.5f, false, 0.25f},
                        Case{0.8f, 1.0f, true, 0.0f}, Case{1.0f, 3.0f, false, 1.0f}}) {
    SCOPED_TRACE(c.peak);
    source->volume = c.source_volume;
    source->mute = c.mute;
    source->PlayOneShot(clip, c.scale);
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
    EXPECT_NEAR(Peak(MixFrames(2400)), c.peak, 1e-4);
    MixFrames(2400);  // the other half of the clip
    EXPECT_EQ(mixer.ActiveVoices(), 0u) << "a finished clip leaves";
    EXPECT_EQ(Peak(MixFrames(480)), 0.0f);
  }

  // Two at once add up (and are clipped); Stop silences both; so does destroying the source.
  source->mute = false;
  source->volume = 0.4f;
  source->PlayOneShot(clip);
  source->PlayOneShot(clip);
  // Both voices start at the same sample, so their peaks coincide: 0.4 + 0.4 = 0.8, still below
  // the clipping point.
  EXPECT_NEAR(Peak(MixFrames(480)), 0.8f, 1e-4);
  source->Stop();
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
  source->clip = clip;
  source->Play();
  source->Play();  // restarts, not a second voice
  EXPECT_EQ(mixer.ActiveVoices(), 1u);
  engine->Destroy(source->GetGameObject());
  // The voice must be gone once a frame has run, not necessarily as soon as Destroy returns.
  engine->RunFrames(1);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST_F(AudioMixerTest, WithoutAnOutputNothingSoundsOrPilesUp) {
  mixer.SetOutputActive(false);
  testing::TestEngine engine;
  auto* source = engine->CreateObject("speaker")->AddComponent<AudioSource>();
  AudioJournal::Clear();
  source->PlayOneShot(std::make_shared<AudioClip>("beep", Square(0.1)));
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
  EXPECT_EQ(AudioJournal::Entries().size(), 1u) << "the play still happens, silently";
  // The source's playing state does not depend on a voice in the mixer.
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(mixer.OpenStream(1.0f), 0u);
  AudioJournal::Clear();
}

TEST_F(AudioMixerTest, VoicesAndStreamsAreBounded) {
  auto clip = Square(0.01);
  // 37 plays are tried and 32 kept. Nothing is mixed in between, so no clip can end and free a
  // place.
  for (size_t i = 0; i < AudioMixer::kMaxVoices + 5; ++i) mixer.Play(clip, 0.01f, 1);
  EXPECT_EQ(mixer.ActiveVoices(), AudioMixer::kMaxVoices);
  mixer.StopOwner(1);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);

  // A stream keeps at most a second; older sound goes first.
  const uint64_t stream = mixer.OpenStream(0.5f);
  ASSERT_NE(stream, 0u);
  std::vector<float> pcm(static_cast<size_t>(AudioMixer::kRate) * AudioMixer::kChannels, 1.0f);
  mixer.PushStream(stream, pcm.data(), AudioMixer::kRate);
  std::fill(pcm.begin(), pcm.end(), -1.0f);
  // 1 s of +1 and 0.5 s of -1 exceed the limit by 0.5 s, which is dropped from the front. What
  // stays is 0.5 s of each, heard at volume 0.5.
  mixer.PushStream(stream, pcm.data(), AudioMixer::kRate / 2);
  std::vector<float> out = MixFrames(AudioMixer::kRate / 2);
  EXPECT_FLOAT_EQ(out.front(), 0.5f);  // the second half of the first push
  out = MixFrames(AudioMixer::kRate / 2);
  EXPECT_FLOAT_EQ(out.front(), -0.5f);
  EXPECT_EQ(Peak(MixFrames(100)), 0.0f) << "an empty stream is silent";
  mixer.SetPaused(stream, true);
  // A paused stream still queues: these 100 frames are silent now and come out after the pause
  // with peak 1 * 0.25. The push also shows that a stream that ran dry stays open, unlike a
  // finished clip.
  mixer.PushStream(stream, pcm.data(), 100);
  EXPECT_EQ(Peak(MixFrames(100)), 0.0f);
  mixer.SetPaused(stream, false);
  mixer.SetVolume(stream, 0.25f);
  EXPECT_NEAR(Peak(MixFrames(100)), 0.25f, 1e-6);
  mixer.Stop(stream);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST(AudioFile, DecodesSoundFilesIntoTheMixersFormat) {
  // 0.5 s of a 440 Hz sine, mono at 8000 Hz in AAC.
  std::string error;
  auto tone = DecodeAudioFile(Fixture("tone.m4a"), &error);
  ASSERT_NE(tone, nullptr) << error;
  // AAC codes sound in whole blocks, so the decoded length need not be exactly 0.5 s.
  EXPECT_NEAR(tone->Seconds(), 0.5, 0.06);
  EXPECT_GT(Peak(tone->interleaved), 0.05f);  // the tone is at an eighth of full scale

  testing::TempDir dir;
  testing::WriteFile(dir.File("noise.wav"), "RIFF but not really a wave file at all");
  struct Case {
    const char* name;
    fs::path path;
  };
  for (const Case& c : {Case{"missing", dir.File("gone.wav")}, Case{"not a sound", dir.File("noise.wav")},
                        Case{"video without sound", Fixture("clip_1s.mp4")}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeAudioFile(c.path, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  testing::LogCapture log;
  EXPECT_EQ(AudioClip::Load("gone", dir.File("gone.wav")), nullptr);
  EXPECT_TRUE(log.Contains(LogType::kWarning, "AudioClip gone"));
}

}  // namespace
}  // namespace engine
