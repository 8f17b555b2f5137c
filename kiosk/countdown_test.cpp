/*
 * Drives the help picture's countdown on virtual time with a fake transport, so that seconds pass
 * without waiting. The fixture builds a scene with the help hidden, and each test loads it, calls
 * ShowHelp to start the component's first frame and then advances the clock to either side of the
 * expected closing time. The disk copy and the scripted answers decide whether the picture comes
 * from the cache, from the network or not at all.
 */
#include "kiosk/countdown.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_image.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "relays/JoystickInput.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::testing::FakeResponse;
using engine::testing::FakeTransport;
using engine::testing::LogCapture;

constexpr const char* kContent = "https://content.test/";
constexpr const char* kHelpUrl = "https://content.test/ad/countdown.png";

std::string PngBytes(int side) { return engine::testing::SolidPngText(side, side, engine::Rgba8{0, 0, 255, 255}); }

class CountdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The address, the memory cache and the help flag are static and outlive a test's engine, so
    // they are reset both here and in TearDown; a picture left in memory would otherwise hide a
    // download.
    GameNetwork::ResetSharedStateForTesting();
    GameNetwork::quorinServerUrl = kContent;
    ImageDownloader::ClearMemoryCache();
    JoystickInput::isShowHelp = false;
    engine().RegisterScene("browse", 0, [this](engine::Engine& e) { Build(e); });
    engine().RegisterScene("Main", 1, [](engine::Engine&) {});
  }
  void TearDown() override {
    ImageDownloader::ClearMemoryCache();
    JoystickInput::isShowHelp = false;
    GameNetwork::ResetSharedStateForTesting();
  }

  engine::Engine& engine() { return *test_engine_; }
  FakeTransport& net() { return test_engine_.fake_transport(); }

  // The help picture, hidden until the relay shows it.
  void Build(engine::Engine& e) {
    engine::Engine::CreationBatch batch(e);
    help_ = e.CreateObject("helpImage");
    // Hidden before the component is added, so its first frame, and with it the download, waits
    // for ShowHelp.
    help_->SetActive(false);
    closer_ = help_->AddComponent<countdown>();
    picture_ = e.CreateObject("picture", help_)->AddComponent<engine::ui::Image>();
    closer_->showImage = picture_;
  }

  // What the relay does when the help is asked for; the countdown starts on the next frame.
  void ShowHelp() {
    JoystickInput::isShowHelp = true;
    help_->SetActive(true);
    engine().RunFrames(1);
  }

  void WriteDiskCopy() {
    // The file name is the last part of the help address, under which the cache looks for its
    // copy. The picture is 8 pixels wide, which the first test checks.
    std::ofstream out(engine().App().DataFolder() / "countdown.png", std::ios::binary);
    out << PngBytes(8);
  }

  bool Open() const { return help_->ActiveSelf() && JoystickInput::isShowHelp; }
  // Not the opposite of Open: when the object and the flag disagree both are false, so a
  // half-finished close fails either check.
  bool Closed() const { return !help_->ActiveSelf() && !JoystickInput::isShowHelp; }

  engine::testing::TestEngine test_engine_;
  engine::GameObject* help_ = nullptr;
  countdown* closer_ = nullptr;
  engine::ui::Image* picture_ = nullptr;
};

TEST_F(CountdownTest, CachedPictureShowsAtOnceAndClosesEightSecondsLater) {
  WriteDiskCopy();
  net().Respond(kHelpUrl, FakeResponse::Never());  // the freshness check never answers
  engine().LoadSceneNow("browse");
  LogCapture log;
  ShowHelp();

  // The sprite is there after one frame although the request is never answered, so showing a
  // cached copy does not wait for the network.
  ASSERT_NE(picture_->sprite, nullptr);
  EXPECT_EQ(picture_->sprite->texture->Width(), 8);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "Cache file name: countdown.png"));
  EXPECT_TRUE(closer_->IsInvoking("closeHelp"));
  // 7.9 s is just short of the 8 s countdown, and 0.2 s more makes 8.1 s, just past it.
  engine().Advance(7.9);
  EXPECT_TRUE(Open());
  engine().Advance(0.2);
  EXPECT_TRUE(Closed());
}

TEST_F(CountdownTest, DownloadedPictureStaysEightSecondsAfterItArrived) {
  net().Respond(kHelpUrl, FakeResponse::Ok(PngBytes(4)).After(1.0));
  engine().LoadSceneNow("browse");
  ShowHelp();
  EXPECT_EQ(picture_->sprite, nullptr);

  // The answer comes at 1.0 s, so the close is due at about 9.0 s: still open at 1.1 + 7.8 = 8.9
  // s, closed at 9.2 s. A countdown from the start would have closed it at 8 s.
  engine().Advance(1.1);
  ASSERT_NE(picture_->sprite, nullptr);
  engine().Advance(7.8);  // 8.9 s after the start, 7.8 s after arrival
  EXPECT_TRUE(Open());
  engine().Advance(0.3);
  EXPECT_TRUE(Closed());
  ASSERT_EQ(net().RequestsTo(kHelpUrl).size(), 1u);
  EXPECT_EQ(net().RequestsTo(kHelpUrl)[0].request.method, engine::HttpMethod::kGet);
}

TEST_F(CountdownTest, PictureThatCannotBeFetchedClosesTheHelpAtOnce) {
  // Connection errors: the picture cache gives up after its two attempts.
  engine().LoadSceneNow("browse");
  LogCapture log;
  ShowHelp();
  // The first failed attempt does not close the help; that waits until the cache has given up.
  EXPECT_TRUE(Open());
  engine().Advance(3);

  EXPECT_TRUE(Closed());
  EXPECT_EQ(picture_->sprite, nullptr);
  EXPECT_FALSE(closer_->IsInvoking("closeHelp"));
  EXPECT_FALSE(log.Contains(LogType::kInfo, "Cache file name: "));
}

TEST_F(CountdownTest, RunsOncePerComponent) {
  WriteDiskCopy();
  net().Respond(kHelpUrl, FakeResponse::Never());
  engine().LoadSceneNow("browse");
  ShowHelp();
  engine().Advance(8.1);
  ASSERT_TRUE(Closed());
  // Taken after the first run, so the comparison at the end shows that the second showing sends no
  // request either.
  const size_t requests = net().Requests().size();

  ShowHelp();  // shown again in the same scene: no second countdown
  engine().Advance(20);
  EXPECT_TRUE(Open());
  EXPECT_EQ(net().Requests().size(), requests);
}

TEST_F(CountdownTest, SceneEndingDuringTheCountdownLeavesTheHelpFlagAlone) {
  WriteDiskCopy();
  net().Respond(kHelpUrl, FakeResponse::Never());
  engine().LoadSceneNow("browse");
  ShowHelp();
  engine().Advance(3);
  engine().LoadScene("Main");
  // 3 + 10 = 13 s goes well past the 8 s at which closeHelp was due. The flag is static and
  // survives the scene change, so finding it still true shows that the pending call was cancelled.
  engine().Advance(10);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  EXPECT_TRUE(JoystickInput::isShowHelp);
}

}  // namespace
}  // namespace kiosk
