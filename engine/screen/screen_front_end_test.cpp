// The screen front end headless: snapshots at scene loads and on a timer, file names, and no
// drawing at all without snapshots; and in a window of SDL's dummy video driver, a still
// picture presented once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/engine.h"
#include "engine/media/image_codec.h"
#include "engine/screen/screen_front_end.h"
#include "engine/testing/file_io.h"
#include "engine/testing/temp_dir.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_image.h"

#include <SDL.h>

namespace engine::screen {
namespace {

// Builds a scene that is red from edge to edge, so a test can check a single pixel whatever size
// the picture has.
void RedScreen(Engine& engine) {
  GameObject* root = engine.CreateObject("Canvas");
  root->AddComponent<RectTransform>()->sizeDelta = {1920, 1080};
  root->AddComponent<ui::Canvas>();
  auto* rect = engine.CreateObject("Fill", root)->AddComponent<RectTransform>();
  // Anchors at opposite corners with a zero sizeDelta stretch the fill to exactly its parent's
  // size.
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  rect->GetGameObject()->AddComponent<ui::Image>()->color = Color{1, 0, 0, 1};
}

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // A folder that was never made gives an empty list; the directory iterator would throw.
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScreenFrontEndTest, HeadlessSnapshotsAtSceneLoadsAndEveryNSeconds) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::TempDir dir;
  // The space and the slash are there to be replaced: the file name must read Red_Screen_1 and
  // must not make a subfolder.
  engine.RegisterScene("Red Screen/1", 0, RedScreen);
  engine.RegisterScene("Other", 1, RedScreen);
  // Loaded before the front end exists, yet still pictured at the first frame end, because the
  // front end starts with no last scene.
  engine.LoadSceneNow("Red Screen/1");
  ScreenOptions options;
  options.headless = true;
  // 320 x 180 has the same 16:9 shape as the canvas, so the red fill leaves no bars.
  options.logical_width = 320;
  options.logical_height = 180;
  options.snapshot_dir = dir.File("shots");
  options.snapshot_every = 1.0;
  ScreenFrontEnd screen(engine, options);
  EXPECT_FALSE(screen.Windowed());
  EXPECT_EQ(screen.WindowScenes(), nullptr);

  // Stopping halfway between two due times keeps small rounding in the frame times from changing
  // the count.
  engine.Advance(2.5);  // the load, then at 1 s and 2 s
  engine.LoadScene("Other");
  // Gives the requested load time to happen and be seen at a frame end; the changed name brings
  // the fourth picture.
  engine.RunFrames(2);
  const std::vector<std::string> expected = {"0001-Red_Screen_1.png", "0002-Red_Screen_1.png",
                                             "0003-Red_Screen_1.png", "0004-Other.png"};
  EXPECT_EQ(Names(options.snapshot_dir), expected);

  const std::string bytes = testing::ReadFile(options.snapshot_dir / "0004-Other.png");
  DecodeResult shot = DecodePicture(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(shot.Ok()) << shot.error;
  EXPECT_EQ(shot.texture->Width(), 320);
  // The centre of the 320 x 180 picture.
  EXPECT_EQ(shot.texture->GetPixel(160, 90), (Rgba8{255, 0, 0, 255}));
}

TEST(ScreenFrontEndTest, WithoutSnapshotsHeadlessDrawsNothingAndGoneFrontEndLeavesHooksHarmless) {
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  engine.RegisterScene("Red", 0, RedScreen);
  engine.LoadSceneNow("Red");
  {
    ScreenOptions options;
    options.headless = true;
    ScreenFrontEnd screen(engine, options);
    // With no folder set, Snapshot returns an empty path before it makes a target or draws.
    EXPECT_TRUE(screen.TakeSnapshot().empty());
    engine.RunFrames(3);
    // The counter goes up right after a software drawing, so zero shows that none took place.
    EXPECT_EQ(screen.SnapshotCount(), 0);
  }
  engine.RunFrames(3);  // its frame hooks outlive it and do nothing
}

TEST(ScreenFrontEndTest, WithoutADisplayItRunsHeadless) {
  testing::TestEngine test_engine;
  ScreenOptions options;
  // On a machine with a display this would open a real window. The headless option stays false, so
  // the missing display alone must lead to headless.
  if (ScreenFrontEnd::DisplayAvailable()) GTEST_SKIP() << "a display is there";
  ScreenFrontEnd screen(*test_engine, options);
  EXPECT_FALSE(screen.Windowed());
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, old_.c_str(), 1);
    }
  }

 private:
  const char* name_;
  std::string old_;
};

TEST(ScreenFrontEndTest, InAWindowAStillPictureIsPresentedOnceAndSnapshotsGoOn) {
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");  // a window in memory
  testing::TestEngine test_engine;
  Engine& engine = *test_engine;
  testing::TempDir dir;
  engine.RegisterScene("Red", 0, RedScreen);
  engine.LoadSceneNow("Red");
  ScreenOptions options;
  options.window_width = 320;
  options.window_height = 180;
  options.snapshot_dir = dir.File("shots");
  options.snapshot_every = 0.5;
  ScreenFrontEnd screen(engine, options);
  ASSERT_TRUE(screen.Windowed()) << SDL_GetError();
  engine.RunFrames(5);  // the window's first events may ask for a few
  const int first = screen.FramesPresented();
  EXPECT_GE(first, 1);
  engine.Advance(2);
  EXPECT_EQ(screen.FramesPresented(), first) << "a still picture is not presented again";
  EXPECT_GE(screen.SnapshotCount(), 4) << "snapshots are drawn all the same";

  engine.FindObject("Fill")->GetComponent<ui::Image>()->color = Color{0, 0, 1, 1};
  engine.RunFrames(3);
  EXPECT_EQ(screen.FramesPresented(), first + 1);
  // The window lost what it showed: drawn again, unchanged as the picture is.
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_EQ(SDL_PushEvent(&exposed), 1);
  engine.RunFrames(3);
  EXPECT_EQ(screen.FramesPresented(), first + 2);
}

}  // namespace
}  // namespace engine::screen
