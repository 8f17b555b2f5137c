#include "engine/screen/audio_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/media/audio.h"
#include "engine/media/audio_mixer.h"
#include "engine/testing/file_io.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

// A full-scale square wave long enough for several device buffers.
std::shared_ptr<AudioClip> LoudClip() {
  auto samples = std::make_shared<AudioSamples>();
  // kRate stereo frames whose sign flips after 24: frames 0 to 23 are +1, 24 to 47 are -1. With a
  // peak of exactly 1, the measured peak equals the source's volume.
  for (int i = 0; i < AudioMixer::kRate; ++i) {
    const float v = (i / 24) % 2 == 0 ? 1.0f : -1.0f;
    samples->interleaved.push_back(v);
    samples->interleaved.push_back(v);
  }
  return std::make_shared<AudioClip>("loud", std::move(samples));
}

// Waits (in real time: the device has its own thread) until the device took `frames` more.
bool WaitForFrames(const AudioOutput& output, uint64_t frames) {
  const uint64_t target = output.FramesMixed() + frames;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (output.FramesMixed() < target) {
    // A device that stops taking frames fails the test after five seconds instead of hanging it.
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(AudioOutput, DummyDeviceHearsClipsAtTheirVolume) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOutput output;
  ASSERT_TRUE(output.Open());
  EXPECT_TRUE(AudioMixer::Instance().OutputActive());

  testing::TestEngine engine;
  auto* source = engine->CreateObject("speaker")->AddComponent<AudioSource>();
  auto clip = LoudClip();
  for (float volume : {0.3f, 0.75f}) {
    SCOPED_TRACE(volume);
    source->volume = volume;
    source->PlayOneShot(clip);
    // Buffers mixed before the change may still be counted, so two pass before the peak is reset
    // and two more are measured.
    ASSERT_TRUE(WaitForFrames(output, 2 * AudioOutput::kBufferFrames));
    output.ResetPeak();
    ASSERT_TRUE(WaitForFrames(output, 2 * AudioOutput::kBufferFrames));
    EXPECT_NEAR(output.PeakSinceReset(), volume, 1e-3);
    source->Stop();
    ASSERT_TRUE(WaitForFrames(output, 2 * AudioOutput::kBufferFrames));
    output.ResetPeak();
    ASSERT_TRUE(WaitForFrames(output, 2 * AudioOutput::kBufferFrames));
    EXPECT_EQ(output.PeakSinceReset(), 0.0f) << "stopped";
  }

  output.Close();
  EXPECT_FALSE(AudioMixer::Instance().OutputActive());
  EXPECT_EQ(AudioMixer::Instance().ActiveVoices(), 0u);
}

TEST(AudioOutput, WithoutADeviceTheKioskRunsSilentAndSaysSoOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioOutput::ForgetSilenceNoteForTesting();
  testing::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    AudioOutput output;
    EXPECT_FALSE(output.Open());
    EXPECT_FALSE(output.IsOpen());
  }
  EXPECT_EQ(log.Count(LogType::kWarning, "AudioOutput: "), 1u);
  EXPECT_FALSE(AudioMixer::Instance().OutputActive());

  // Sources play on, silently.
  testing::TestEngine engine;
  auto* source = engine->CreateObject("speaker")->AddComponent<AudioSource>();
  source->PlayOneShot(LoudClip());
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(AudioMixer::Instance().ActiveVoices(), 0u);
  // The variable outlives this test, so later ones in the process get a driver that exists.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// ALSA on a card that is not there: what the library has to say goes to the log, and the
// terminal sees none of it.
TEST(AudioOutput, AlsaMessagesGoToTheLogAndNotToTheTerminal) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CARD", "KioskNoSuchCard", 1);
  AudioOutput::ForgetSilenceNoteForTesting();
  testing::LogCapture log;
  testing::TempDir dir;
  const std::string stderr_file = dir.File("stderr").string();
  std::fflush(stderr);
  const int saved_stderr = dup(2);
  const int capture = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(capture, 0);
  dup2(capture, 2);
  bool opened = false;
  {
    AudioOutput output;
    opened = output.Open();
  }
  std::fflush(stderr);
  dup2(saved_stderr, 2);
  close(saved_stderr);
  close(capture);
  unsetenv("ALSA_CARD");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (opened) GTEST_SKIP() << "a sound device opened all the same";

  const std::string terminal = testing::ReadFile(stderr_file);
  EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
  EXPECT_GE(log.Count(LogType::kInfo, "AudioOutput: ALSA lib "), 1u);
  EXPECT_EQ(log.Count(LogType::kWarning, "AudioOutput: no audio device"), 1u);
}

}  // namespace
}  // namespace engine
