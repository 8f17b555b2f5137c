#include "engine/testing/file_io.h"
#include "engine/media/video_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/audio_mixer.h"
#include "engine/testing/clip_writer.h"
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
    player->AddPreparedListener([this] { ++prepared; });
    player->AddFinishedListener([this] { ++finished; });
    player->AddLoopListener([this] { ++loops; });
    player->AddErrorListener([this](int code, const std::string& text) {
      errors.push_back(code);
      last_error_text = text;
    });
  }

  // Opens and runs the frame in which the preparation comes back (worker jobs run inline in
  // tests, so it does in the next frame).
  bool OpenPrepared(const fs::path& path, bool autoplay = true) {
    if (!player->Open(path, autoplay)) return false;
    EXPECT_TRUE(player->IsPreparing());
    engine->RunFrames(1);
    return player->IsPrepared();
  }

  // Runs frames on a paused player until the decoder thread has caught up with the position:
  // the queue is full of pictures that are not due yet.
  void SettlePaused() {
    ASSERT_TRUE(player->IsPaused());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player->QueuedFrames() < static_cast<size_t>(VideoDecoder::kQueuedFrames)) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the decoder never caught up";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      engine->RunFrames(1);
    }
  }

  std::vector<uint8_t> Pixels() { return player->TargetTexture()->Pixels(); }

  testing::TestEngine engine;
  VideoPlayer* player = nullptr;
  int prepared = 0;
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
    ASSERT_TRUE(rig.OpenPrepared(Fixture(c.file), /*autoplay=*/true));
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
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4"), /*autoplay=*/false));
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
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4"), true));
  rig.engine->Advance(2.5);
  EXPECT_EQ(rig.loops, 2);
  EXPECT_EQ(rig.finished, 0);
  EXPECT_TRUE(rig.player->IsPlaying());
  EXPECT_NEAR(rig.player->PositionSeconds(), 0.5, 1e-6);

  // Looping is a setting of the player, kept for the next file.
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_2s.webm"), true));
  rig.engine->Advance(4.1);
  EXPECT_EQ(rig.loops, 4);
  EXPECT_EQ(rig.finished, 0);
}

TEST(VideoPlayer, PauseStopsTheClock) {
  PlayerRig rig;
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4"), true));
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

TEST(VideoPlayer, PlayCountsFromTheFrameAfterThePreparationCameBack) {
  // A playlist opens the next file from the finished event, in the middle of a frame: the
  // time of that frame passed before the file was ready.
  PlayerRig rig;
  class Opener : public Component {
   public:
    VideoPlayer* player = nullptr;
    void OnFirstFrame() override { player->Open(Fixture("clip_1s.mp4"), true); }
  };
  rig.engine->CreateObject("opener")->AddComponent<Opener>()->player = rig.player;
  rig.engine->RunFrames(1);  // opens, and is prepared in this frame's hand-off step
  ASSERT_TRUE(rig.player->IsPlaying());
  EXPECT_EQ(rig.prepared, 1);
  rig.engine->RunFrames(29);  // 30 fps: 29/30 s of playing
  EXPECT_EQ(rig.finished, 0);
  rig.engine->RunFrames(1);
  EXPECT_EQ(rig.finished, 1);
}

TEST(VideoPlayer, WhatIsNotAPlayableVideoFailsToOpenWithTheErrorEvent) {
  testing::TempDir dir;
  WriteFile(dir.File("notes.mp4"), "this is a text file, not a video\n");
  WriteFile(dir.File("empty.mp4"), "");
  // Hostile files: refused before the container reader builds their index, or before a
  // picture of theirs is decoded.
  const std::string clip = ReadFile(Fixture("clip_3s.mp4"));
  WriteFile(dir.File("index.mp4"), testing::WithDeclaredSamples(clip, 2'000'000));
  WriteFile(dir.File("huge.mp4"), testing::WithAnnouncedSize(clip, 8192, 8192));
  testing::ClipSpec references;
  references.width = 3840;
  references.height = 2160;
  references.seconds = 0.2;
  references.reference_frames = 16;
  std::string error;
  ASSERT_TRUE(testing::WriteClip(dir.File("references.mp4"), references, &error)) << error;
  struct Case {
    const char* name;
    fs::path path;
    VideoError error;
    bool refused_at_once;  // without reading the file
    const char* says = "";
  };
  const Case cases[] = {
      {"text file named .mp4", dir.File("notes.mp4"), VideoError::kOpenFailed, false},
      {"empty file", dir.File("empty.mp4"), VideoError::kOpenFailed, false},
      {"missing file", dir.File("gone.mp4"), VideoError::kOpenFailed, true},
      {"relative path", "clip_1s.mp4", VideoError::kOpenFailed, true},
      {"folder", dir.Path(), VideoError::kOpenFailed, true},
      {"audio without video", Fixture("tone.m4a"), VideoError::kNoVideoStream, false},
      {"picture data broken from the start", dir.File("zeros.mp4"), VideoError::kDecodeFailed,
       false},
      {"index of two million samples in 11 KB", dir.File("index.mp4"), VideoError::kOpenFailed,
       false, "index too large"},
      {"header announcing 8192 x 8192", dir.File("huge.mp4"), VideoError::kNoVideoStream, false,
       "picture too large (8192 x 8192)"},
      {"4K keeping 16 pictures for reference", dir.File("references.mp4"),
       VideoError::kNoVideoStream, false, "too many reference pictures (16 of 3840 x 2160)"},
  };
  // A container that opens, with its index intact and every picture zeroed.
  std::string zeros = ReadFile(Fixture("clip_1s.mp4"));
  const size_t mdat = zeros.find("mdat");
  ASSERT_NE(mdat, std::string::npos);
  std::fill(zeros.begin() + static_cast<std::ptrdiff_t>(mdat + 4), zeros.end(), '\0');
  WriteFile(dir.File("zeros.mp4"), zeros);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    testing::LogCapture log;
    EXPECT_EQ(rig.player->Open(c.path, true), !c.refused_at_once);
    if (!c.refused_at_once) {
      EXPECT_TRUE(rig.errors.empty()) << "the file is read on a worker";
      rig.engine->RunFrames(1);
    }
    EXPECT_EQ(rig.errors, std::vector<int>{static_cast<int>(c.error)});
    EXPECT_FALSE(rig.last_error_text.empty());
    EXPECT_NE(rig.last_error_text.find(c.says), std::string::npos) << rig.last_error_text;
    EXPECT_EQ(rig.prepared, 0);
    EXPECT_FALSE(rig.player->IsOpen());
    EXPECT_FALSE(rig.player->IsPlaying());
    // The failed file stays named, so that the owner can delete it.
    EXPECT_EQ(rig.player->CurrentPath(), c.path.string());
    EXPECT_TRUE(log.Contains(LogType::kWarning, c.path.string()));
    rig.engine->Advance(2.0);
    EXPECT_EQ(rig.finished, 0);
    EXPECT_EQ(rig.errors.size(), 1u);
  }
}

TEST(VideoPlayer, DownloadCutShortOpensButFailsWhereItsDataEnds) {
  // The index sits at the front of the file, so the container opens with its full length.
  testing::TempDir dir;
  const std::string whole = ReadFile(Fixture("clip_3s.mp4"));
  ASSERT_GT(whole.size(), 1000u);
  const fs::path cut = dir.File("cut.mp4");
  WriteFile(cut, whole.substr(0, whole.size() * 6 / 10));

  PlayerRig rig;
  ASSERT_TRUE(rig.OpenPrepared(cut, true));
  EXPECT_NEAR(rig.player->DurationSeconds(), 3.0, 0.05);
  // The decoder thread may run into the missing part first, or the clock may: one error.
  rig.engine->Advance(3.5);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  rig.engine->Advance(0.5);
  EXPECT_EQ(rig.errors, std::vector<int>{static_cast<int>(VideoError::kDecodeFailed)});
  EXPECT_EQ(rig.finished, 0);
  EXPECT_FALSE(rig.player->IsPlaying());
  EXPECT_LT(rig.player->PositionSeconds(), 3.0);
  EXPECT_EQ(rig.player->CurrentPath(), cut.string());
}

TEST(VideoPlayer, ErrorHookStopsPlaybackAndKeepsThePath) {
  PlayerRig rig;
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4"), true));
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
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4"), true));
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
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4"), true));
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
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4"), true));
  rig.engine->Advance(1.05);
  EXPECT_EQ(opened, std::vector<std::string>{Fixture("clip_2s.webm").string()});
  rig.engine->RunFrames(1);
  EXPECT_TRUE(rig.player->IsPlaying());
  rig.engine->Advance(2.05);
  EXPECT_EQ(rig.finished, 2);  // the rig's counter saw both ends
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(rig.player->IsPlaying());
}

TEST(VideoPlayerPictures, FirstPictureIsInTheTextureOnThePreparedEvent) {
  PlayerRig rig;
  std::shared_ptr<Texture> texture = rig.player->TargetTexture();
  size_t bytes_when_prepared = 0;
  rig.player->AddPreparedListener([&] { bytes_when_prepared = texture->Pixels().size(); });
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_3s.mp4"), /*autoplay=*/false));
  EXPECT_EQ(rig.prepared, 1);
  EXPECT_EQ(bytes_when_prepared, 128u * 72u * 4u);
  EXPECT_EQ(texture->Width(), 128);
  EXPECT_EQ(texture->Height(), 72);
  EXPECT_EQ(rig.player->FramesShown(), 1u);
  // Not a blank picture: the test pattern has many colours.
  const std::vector<uint8_t>& px = texture->Pixels();
  EXPECT_GT(*std::max_element(px.begin(), px.end()), 100);
}

TEST(VideoPlayerPictures, ATextureWithASizeGetsScaledPictures) {
  PlayerRig rig;
  auto texture = std::make_shared<Texture>(32, 16, "preview");
  rig.player->SetTargetTexture(texture);
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_2s.webm"), false));
  EXPECT_EQ(rig.player->TargetTexture(), texture);
  EXPECT_EQ(texture->Width(), 32);
  EXPECT_EQ(texture->Height(), 16);
}

TEST(VideoPlayerPictures, TextureFollowsTheClockAndPauseHoldsIt) {
  PlayerRig rig;
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_3s.mp4")));
  const std::vector<uint8_t> first = rig.Pixels();

  rig.engine->Advance(1.0);
  rig.player->Pause();
  rig.SettlePaused();
  const std::vector<uint8_t> at_one_second = rig.Pixels();
  EXPECT_NE(at_one_second, first);
  const uint64_t shown = rig.player->FramesShown();
  EXPECT_GE(shown, 2u);

  // Paused: neither game time nor the decoder thread changes the picture.
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    rig.engine->Advance(0.5);
  }
  EXPECT_EQ(rig.Pixels(), at_one_second);
  EXPECT_EQ(rig.player->FramesShown(), shown);
  EXPECT_NEAR(rig.player->PositionSeconds(), 1.0, 0.04);

  // Resumed, the pictures move on again.
  rig.player->Play();
  rig.engine->Advance(0.5);
  rig.player->Pause();
  rig.SettlePaused();
  EXPECT_NE(rig.Pixels(), at_one_second);
}

TEST(VideoPlayerPictures, LoopAndSeekToStartShowTheEarlyPicturesAgain) {
  PlayerRig rig;
  rig.player->SetLooping(true);
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4")));
  const std::vector<uint8_t> first = rig.Pixels();
  rig.engine->Advance(0.5);
  rig.player->Pause();
  rig.SettlePaused();
  const std::vector<uint8_t> half = rig.Pixels();
  ASSERT_NE(half, first);

  // Half-way through the second pass the picture is the one of half-way through the first.
  rig.player->Play();
  rig.engine->Advance(1.0);
  rig.player->Pause();
  rig.SettlePaused();
  EXPECT_EQ(rig.loops, 1);
  EXPECT_EQ(rig.Pixels(), half);

  rig.player->SeekToStart();
  EXPECT_DOUBLE_EQ(rig.player->PositionSeconds(), 0.0);
  EXPECT_TRUE(rig.player->IsPaused());
  rig.SettlePaused();
  EXPECT_EQ(rig.Pixels(), first);

  // Without looping, Play after the end starts over from the first picture as well.
  rig.player->SetLooping(false);
  rig.player->Play();
  rig.engine->Advance(1.2);
  EXPECT_EQ(rig.finished, 1);
  rig.player->Play();
  rig.player->Pause();
  rig.SettlePaused();
  EXPECT_EQ(rig.Pixels(), first);
}

TEST(VideoPlayerPictures, CorruptStreamRaisesTheErrorEventOnce) {
  // Its first pictures are sound; the rest of its data is noise.
  PlayerRig rig;
  ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_corrupt.mp4")));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rig.errors.empty() && rig.finished == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    rig.engine->RunFrames(1);
  }
  EXPECT_EQ(rig.errors, std::vector<int>{static_cast<int>(VideoError::kDecodeFailed)});
  EXPECT_EQ(rig.finished, 0);
  EXPECT_FALSE(rig.player->IsPlaying());
  EXPECT_LT(rig.player->PositionSeconds(), rig.player->DurationSeconds());
  rig.engine->Advance(5.0);
  EXPECT_EQ(rig.errors.size(), 1u);
}

TEST(VideoPlayerPictures, CloseOrDestroyWhileDecodingAndPreparing) {
  {
    // Decoder thread running ahead, then closed and the player destroyed.
    PlayerRig rig;
    ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_3s.mp4")));
    rig.engine->Advance(0.5);
    rig.player->Close();
    EXPECT_FALSE(rig.player->IsOpen());
    EXPECT_EQ(rig.player->QueuedFrames(), 0u);
    ASSERT_TRUE(rig.OpenPrepared(Fixture("clip_1s.mp4")));
    rig.engine->Advance(0.2);
    rig.engine->Destroy(rig.player->GetGameObject());
    rig.engine->RunFrames(2);  // pictures posted by the gone decoder are dropped
  }
  {
    // On worker threads: the preparation comes back after the player is gone.
    EngineOptions options;
    options.run_worker_jobs_inline = false;
    testing::TestEngine engine(options);
    auto* player = engine->CreateObject("player")->AddComponent<VideoPlayer>();
    ASSERT_TRUE(player->Open(Fixture("clip_3s.mp4"), true));
    engine->Destroy(player->GetGameObject());
    engine->RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine->RunFrames(2);
  }
}

// Holds the decoder thread in the middle of its work, as a picture that takes seconds would.
struct HeldDecoder {
  static inline std::atomic<bool> holding{false};
  static inline std::atomic<bool> release{false};
  static void Hook() {
    holding = true;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!release && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    holding = false;
  }
};

TEST(VideoPlayerPictures, StoppingAPlayerInTheMiddleOfAPictureLeavesTheWaitToAWorker) {
  struct Case {
    const char* name;
    std::function<void(testing::TestEngine&, VideoPlayer*)> stop;
  };
  const Case cases[] = {
      {"close", [](testing::TestEngine&, VideoPlayer* player) { player->Close(); }},
      {"open another file",
       [](testing::TestEngine&, VideoPlayer* player) { player->Open(Fixture("clip_1s.mp4"), true); }},
      {"destroy",
       [](testing::TestEngine& engine, VideoPlayer* player) {
         engine->Destroy(player->GetGameObject());
         engine->RunFrames(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineOptions options;
    options.run_worker_jobs_inline = false;
    testing::TestEngine engine(options);
    auto* player = engine->CreateObject("player")->AddComponent<VideoPlayer>();
    ASSERT_TRUE(player->Open(Fixture("clip_3s.mp4"), true));
    HeldDecoder::release = false;
    VideoDecoder::SetDecodeHookForTesting(&HeldDecoder::Hook);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!HeldDecoder::holding) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      engine->RunFrames(1);
    }
    c.stop(engine, player);
    EXPECT_TRUE(HeldDecoder::holding) << "the main thread waited for the decoder";
    HeldDecoder::release = true;
    VideoDecoder::SetDecodeHookForTesting(nullptr);
  }  // each engine's workers finish the decoders they were handed
}

TEST(VideoPlayerPictures, PreparationRunsOffTheMainThread) {
  EngineOptions options;
  options.run_worker_jobs_inline = false;
  testing::TestEngine engine(options);
  auto* player = engine->CreateObject("player")->AddComponent<VideoPlayer>();
  int prepared = 0;
  player->AddPreparedListener([&] {
    EXPECT_TRUE(engine->IsMainThread());
    ++prepared;
  });
  ASSERT_TRUE(player->Open(Fixture("clip_2s.webm"), true));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (prepared == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up);
    EXPECT_TRUE(player->IsPreparing());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine->RunFrames(1);
  }
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_EQ(player->TargetTexture()->Width(), 64);
}

TEST(VideoPlayerSound, SoundTrackPlaysAtTheVolumeAndPausesWithThePictures) {
  testing::TempDir dir;
  testing::ClipSpec spec;
  spec.seconds = 2.0;
  spec.sound = true;
  spec.tone_level = 0.5;
  std::string error;
  ASSERT_TRUE(testing::WriteClip(dir.File("tone.mp4"), spec, &error)) << error;

  AudioMixer& mixer = AudioMixer::Instance();
  mixer.SetOutputActive(true);  // as an audio output would
  std::vector<float> out(4800 * AudioMixer::kChannels);
  auto mix_peak = [&] {
    mixer.Mix(out.data(), out.size() / AudioMixer::kChannels);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    return peak;
  };
  {
    PlayerRig rig;
    ASSERT_TRUE(rig.OpenPrepared(dir.File("tone.mp4")));
    // Pictures and sound are decoded together; let the decoder get ahead of a paused player.
    rig.player->Pause();
    rig.SettlePaused();
    EXPECT_EQ(mix_peak(), 0.0f) << "paused";
    rig.player->Play();
    const float full = mix_peak();
    EXPECT_NEAR(full, 0.5f, 0.08);
    rig.player->SetVolume(0.5f);
    EXPECT_NEAR(mix_peak(), full / 2, 0.03);
    rig.player->SetVolume(0.0f);
    EXPECT_EQ(mix_peak(), 0.0f);
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
  }
  EXPECT_EQ(mixer.ActiveVoices(), 0u) << "the player's stream goes with it";
  mixer.SetOutputActive(false);
}

}  // namespace
}  // namespace engine
