// The kiosk's own sound clips, as the scenes register them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/media/audio.h"
#include "engine/media/audio_mixer.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "scenes/SceneBuilders.h"

namespace scenes {
namespace {

// Registers the kiosk's resources and checks that each named clip loads, lasts between 0.02 and 3
// seconds and is audible.
TEST(KioskSounds, EveryClipTheScenesPlayIsAShortSoundOfItsOwn) {
  engine::testing::TestEngine engine;
  // Capturing starts before RegisterResources, so warnings from the registration are seen.
  engine::testing::LogCapture log;
  RegisterResources(*engine);
  EXPECT_FALSE(log.Contains(engine::LogType::kWarning, "AudioClip")) << "every file reads";
  for (const char* name : {"gameover0", "gameover1", "paystart", "start", "close", "select"}) {
    SCOPED_TRACE(name);
    auto clip = engine->resources().Load<engine::AudioClip>(name);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->Samples(), nullptr);
    EXPECT_GT(clip->Length(), 0.02);
    EXPECT_LT(clip->Length(), 3.0);
    float peak = 0.0f;
    // Largest absolute sample over all channels: above 0.3 rules out a silent clip, at most 1
    // keeps it within full scale.
    for (float v : clip->Samples()->interleaved) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
  }
}

}  // namespace
}  // namespace scenes
