/*
 * Tests AudioSource and AudioJournal on game time, which moves only when a test advances the
 * engine. Each play goes through the source, and the tests then look at the journal's entries and
 * at IsPlaying. The journal is static and outlives a test, so the fixture clears it before and
 * after.
 */
#include "engine/media/audio.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    AudioJournal::Clear();
    source_ = engine_->CreateObject("speaker")->AddComponent<AudioSource>();
  }
  ~AudioTest() override { AudioJournal::Clear(); }

  testing::TestEngine engine_;
  AudioSource* source_;
  // Has a length of 1 s but no samples, which is enough for timing and the journal.
  std::shared_ptr<AudioClip> warning_ = std::make_shared<AudioClip>("warning0", 1.0);
};

TEST_F(AudioTest, OneShotIsRecordedAndPlaysForTheClipsLengthOnGameTime) {
  engine_->Advance(0.5);
  source_->volume = 0.8f;
  source_->PlayOneShot(warning_, 0.5f);
  const auto plays = AudioJournal::Entries();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].object, "speaker");
  EXPECT_EQ(plays[0].clip, "warning0");
  EXPECT_EQ(plays[0].frame, engine_->Time().frame_count);
  EXPECT_NEAR(plays[0].time, 0.5, 1e-9);
  // Source volume times the play's scale: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
  EXPECT_TRUE(plays[0].one_shot);

  // The play began at 0.5 and ends at 1.5: it still runs one thirtieth of a second earlier and is
  // over at 1.5 itself.
  engine_->Advance(29.0 / 30.0);
  EXPECT_TRUE(source_->IsPlaying());
  engine_->Advance(1.0 / 30.0);
  EXPECT_FALSE(source_->IsPlaying());
}

TEST_F(AudioTest, OverlappingPlaysRunUntilTheLastEndsAndStopEndsAll) {
  source_->clip = std::make_shared<AudioClip>("music", 3.0);
  source_->Play();
  engine_->Advance(2.0);
  source_->PlayOneShot(warning_);  // ends at 3.0 as well
  source_->Play();                 // restarted: now ends at 5.0
  // Now at 4.5, past the end of the one-shot at 3.0, so only the restarted clip keeps the source
  // playing.
  engine_->Advance(2.5);
  EXPECT_TRUE(source_->IsPlaying());
  EXPECT_EQ(AudioJournal::Entries().size(), 3u);
  source_->Stop();
  EXPECT_FALSE(source_->IsPlaying());
}

TEST_F(AudioTest, DeactivatingStopsAndAnInactiveSourcePlaysNothing) {
  source_->PlayOneShot(warning_);
  source_->GetGameObject()->SetActive(false);
  EXPECT_FALSE(source_->IsPlaying());

  testing::LogCapture log;
  source_->PlayOneShot(warning_);
  source_->PlayOneShot(nullptr);
  // The one entry is the play from before the deactivation; the two refused calls add a warning
  // each and no entry.
  EXPECT_EQ(AudioJournal::Entries().size(), 1u);
  EXPECT_EQ(log.Count(LogType::kWarning, "speaker"), 2u);
  source_->GetGameObject()->SetActive(true);
  EXPECT_FALSE(source_->IsPlaying());
}

TEST_F(AudioTest, MutedPlayIsRecordedAsMuted) {
  source_->mute = true;
  source_->PlayOneShot(warning_);
  ASSERT_EQ(AudioJournal::Entries().size(), 1u);
  EXPECT_TRUE(AudioJournal::Entries()[0].muted);
  // Muting does not shorten or skip a play.
  EXPECT_TRUE(source_->IsPlaying());
}

TEST_F(AudioTest, ListenersHearEveryPlayUntilRemoved) {
  std::vector<std::string> heard;
  const int id = AudioJournal::AddListener([&](const AudioPlay& p) { heard.push_back(p.clip); });
  source_->PlayOneShot(warning_);
  // The listener holds a reference to `heard`, so it must be removed before that vector goes away.
  AudioJournal::RemoveListener(id);
  source_->PlayOneShot(warning_);
  EXPECT_EQ(heard, std::vector<std::string>{"warning0"});
}

}  // namespace
}  // namespace engine
