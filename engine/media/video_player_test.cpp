#include "engine/testing/file_io.h"
#include "engine/media/video_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/testing/log_capture.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

fs::path Fixture(const char* name) { return fs::path(KIOSK_ENGINE_FIXTURES) / name; }

// A player on a fresh engine, with every event it raises counted.
struct PlayerRig {
  PlayerRig() {
    player = engine->CreateObject("player")->AddComponent<VideoPlayer>();
    player->AddFinishedListener([this] { ++finished; });
    player->AddLoopListener([this] { ++loops; });
    player->AddErrorListener([this](int code, const std::string& text) {
      errors.push_back(code);
      last_error_text = text;
    });
  }

  testing::TestEngine engine;
  VideoPlayer* player = nullptr;
  int finished = 0;
  int loops = 0;
  std::vector<int> errors;
  std::string last_error_text;
};

TEST(VideoPlayer, PlaysForTheFilesOwnDurationThenFinishesOnce) {
  struct Case {
    const char* file;
    double duration;
  };
  for (const Case& c :
       {Case{"clip_1s.mp4", 1.0}, Case{"clip_2s.webm", 2.0}, Case{"clip_3s.mp4", 3.0}}) {
    SCOPED_TRACE(c.file);
    PlayerRig rig;
    ASSERT_TRUE(rig.player->Open(Fixture(c.file), /*autoplay=*/true));
    EXPECT_TRUE(rig.player->IsPlaying());
    EXPECT_EQ(rig.player->CurrentPath(), Fixture(c.file).string());
    EXPECT_NEAR(rig.player->DurationSeconds(), c.duration, 0.05);

    rig.engine->Advance(c.duration - 0.1);
    EXPECT_EQ(rig.finished, 0);
    EXPECT_TRUE(rig.player->IsPlaying());
    rig.engine->Advance(0.2);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_FALSE(rig.player->IsPlaying());
    EXPECT_FALSE(rig.player->IsPaused());
    rig.engine->Advance(c.duration * 2);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_TRUE(rig.errors.empty());

    // Play after the end starts over.
    ASSERT_TRUE(rig.player->Play());
    rig.engine->Advance(c.duration + 0.05);
    EXPECT_EQ(rig.finished, 2);
  }
}

TEST(VideoPlayer, WithoutAutoplayWaitsForPlay) {
  PlayerRig rig;
  ASSERT_TRUE(rig.player->Open(Fixture("clip_1s.mp4"), /*autoplay=*/false));
  EXPECT_TRUE(rig.player->IsOpen());
  EXPECT_FALSE(rig.player->IsPlaying());
  rig.engine->Advance(3.0);
  EXPECT_EQ(rig.finished, 0);
  EXPECT_DOUBLE_EQ(rig.player->PositionSeconds(), 0.0);
  rig.player->Play();
  rig.engine->Advance(1.05);
  EXPECT_EQ(rig.finished, 1);
}

TEST(VideoPlayer, LoopingStartsOverAndNeverFinishes) {
  PlayerRig rig;
  rig.player->SetLooping(true);
  ASSERT_TRUE(rig.player->Open(Fixture("clip_1s.mp4"), true));
  rig.engine->Advance(2.5);
  EXPECT_EQ(rig.loops, 2);
  EXPECT_EQ(rig.finished, 0);
  EXPECT_TRUE(rig.player->IsPlaying());
  EXPECT_NEAR(rig.player->PositionSeconds(), 0.5, 1e-6);

  // Looping is a setting of the player, kept for the next file.
  ASSERT_TRUE(rig.player->Open(Fixture("clip_2s.webm"), true));
  rig.engine->Advance(4.1);
  EXPECT_EQ(rig.loops, 4);
  EXPECT_EQ(rig.finished, 0);
}

TEST(VideoPlayer, PauseStopsTheClock) {
  PlayerRig rig;
  ASSERT_TRUE(rig.player->Open(Fixture("clip_1s.mp4"), true));
  rig.engine->Advance(0.5);
  rig.player->Pause();
  EXPECT_TRUE(rig.player->IsPaused());
  EXPECT_FALSE(rig.player->IsPlaying());
  rig.engine->Advance(10.0);
  EXPECT_EQ(rig.finished, 0);
  EXPECT_NEAR(rig.player->PositionSeconds(), 0.5, 1e-6);

  rig.player->Play();
  rig.engine->Advance(0.45);
  EXPECT_EQ(rig.finished, 0);
  rig.engine->Advance(0.1);
  EXPECT_EQ(rig.finished, 1);
}

TEST(VideoPlayer, PlayStartedInsideAFrameCountsFromTheNextFrame) {
  // A playlist opens the next file from the finished event, in the middle of a frame: the
  // time of that frame passed before the file was opened.
  PlayerRig rig;
  class Opener : public Component {
   public:
    VideoPlayer* player = nullptr;
    void OnFirstFrame() override { player->Open(Fixture("clip_1s.mp4"), true); }
  };
  rig.engine->CreateObject("opener")->AddComponent<Opener>()->player = rig.player;
  rig.engine->RunFrames(1);  // opens during this frame
  ASSERT_TRUE(rig.player->IsPlaying());
  rig.engine->RunFrames(29);  // 30 fps: 29/30 s of playing
  EXPECT_EQ(rig.finished, 0);
  rig.engine->RunFrames(1);
  EXPECT_EQ(rig.finished, 1);
}

TEST(VideoPlayer, WhatIsNotAPlayableVideoFailsToOpenWithTheErrorEvent) {
  testing::TempDir dir;
  WriteFile(dir.File("notes.mp4"), "this is a text file, not a video\n");
  WriteFile(dir.File("empty.mp4"), "");
  struct Case {
    const char* name;
    fs::path path;
    VideoError error;
  };
  const Case cases[] = {
      {"text file named .mp4", dir.File("notes.mp4"), VideoError::kOpenFailed},
      {"empty file", dir.File("empty.mp4"), VideoError::kOpenFailed},
      {"missing file", dir.File("gone.mp4"), VideoError::kOpenFailed},
      {"relative path", "clip_1s.mp4", VideoError::kOpenFailed},
      {"audio without video", Fixture("tone.m4a"), VideoError::kNoVideoStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    testing::LogCapture log;
    EXPECT_FALSE(rig.player->Open(c.path, true));
    EXPECT_EQ(rig.errors, std::vector<int>{static_cast<int>(c.error)});
    EXPECT_FALSE(rig.last_error_text.empty());
    EXPECT_FALSE(rig.player->IsOpen());
    EXPECT_FALSE(rig.player->IsPlaying());
    // The failed file stays named, so that the owner can delete it.
    EXPECT_EQ(rig.player->CurrentPath(), c.path.string());
    EXPECT_TRUE(log.Contains(LogType::kWarning, c.path.string()));
    rig.engine->Advance(2.0);
    EXPECT_EQ(rig.finished, 0);
  }
}

TEST(VideoPlayer, DownloadCutShortOpensButFailsWhereItsDataEnds) {
  // The index sits at the front of the file, so the container opens with its full length.
  testing::TempDir dir;
  const std::string whole = ReadFile(Fixture("clip_1s.mp4"));
  ASSERT_GT(whole.size(), 1000u);
  const fs::path cut = dir.File("cut.mp4");
  WriteFile(cut, whole.substr(0, whole.size() * 6 / 10));

  PlayerRig rig;
  ASSERT_TRUE(rig.player->Open(cut, true));
  EXPECT_NEAR(rig.player->DurationSeconds(), 1.0, 0.05);
  rig.engine->Advance(1.5);
  EXPECT_EQ(rig.errors, std::vector<int>{static_cast<int>(VideoError::kDecodeFailed)});
  EXPECT_EQ(rig.finished, 0);
  EXPECT_FALSE(rig.player->IsPlaying());
  EXPECT_LT(rig.player->PositionSeconds(), 1.0);
  EXPECT_EQ(rig.player->CurrentPath(), cut.string());
}

TEST(VideoPlayer, ErrorHookStopsPlaybackAndKeepsThePath) {
  PlayerRig rig;
  ASSERT_TRUE(rig.player->Open(Fixture("clip_1s.mp4"), true));
  rig.engine->Advance(0.3);
  rig.player->RaiseErrorForTesting(42, "decoder lost");
  EXPECT_EQ(rig.errors, std::vector<int>{42});
  EXPECT_EQ(rig.last_error_text, "decoder lost");
  EXPECT_FALSE(rig.player->IsPlaying());
  EXPECT_EQ(rig.player->CurrentPath(), Fixture("clip_1s.mp4").string());
  rig.engine->Advance(2.0);
  EXPECT_EQ(rig.finished, 0);
}

TEST(VideoPlayer, CloseForgetsTheFile) {
  PlayerRig rig;
  ASSERT_TRUE(rig.player->Open(Fixture("clip_1s.mp4"), true));
  rig.engine->Advance(0.3);
  rig.player->Close();
  EXPECT_FALSE(rig.player->IsOpen());
  EXPECT_FALSE(rig.player->IsPlaying());
  EXPECT_FALSE(rig.player->IsPaused());
  EXPECT_TRUE(rig.player->CurrentPath().empty());
  EXPECT_FALSE(rig.player->Play());
  rig.engine->Advance(2.0);
  EXPECT_EQ(rig.finished, 0);
  EXPECT_TRUE(rig.errors.empty());
}

TEST(VideoPlayer, VolumeIsClampedAndKeptAcrossFiles) {
  PlayerRig rig;
  rig.player->SetVolume(0.0f);
  ASSERT_TRUE(rig.player->Open(Fixture("clip_1s.mp4"), true));
  EXPECT_EQ(rig.player->Volume(), 0.0f);
  rig.player->SetVolume(3.0f);
  EXPECT_EQ(rig.player->Volume(), 1.0f);
  rig.player->SetVolume(-1.0f);
  EXPECT_EQ(rig.player->Volume(), 0.0f);
}

TEST(VideoPlayer, ListenersMayReopenAndUnsubscribeDuringAnEvent) {
  PlayerRig rig;
  std::vector<std::string> opened;
  int id = 0;
  id = rig.player->AddFinishedListener([&] {
    // A playlist: the next file from inside the event, then stop listening.
    rig.player->RemoveListener(id);
    rig.player->Open(Fixture("clip_2s.webm"), true);
    opened.push_back(rig.player->CurrentPath());
  });
  ASSERT_TRUE(rig.player->Open(Fixture("clip_1s.mp4"), true));
  rig.engine->Advance(1.05);
  EXPECT_EQ(opened, std::vector<std::string>{Fixture("clip_2s.webm").string()});
  EXPECT_TRUE(rig.player->IsPlaying());
  rig.engine->Advance(2.05);
  EXPECT_EQ(rig.finished, 2);  // the rig's counter saw both ends
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(rig.player->IsPlaying());
}

}  // namespace
}  // namespace engine
