// "Main" as the kiosk builds it: the post-session screen's three holders.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_image.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ResertSystem.h"
#include "scenes/KioskScenes.h"

namespace scenes {
namespace {

using engine::testing::FakeResponse;

// Loads "Main" and checks which of the three holders the post-session screen shows. The choice
// follows static flags of GameNetwork, which a test sets after loading; engine time then passes so
// that the screen can react. As the flags outlive the engine, they are reset before and after each
// test.
class MainSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kiosk::GameNetwork::ResetSharedStateForTesting();
    kiosk::GameNetwork::quorinServerUrl = "https://content.test/";
    RegisterKioskScenes(engine(), "kiosk");
  }
  void TearDown() override { kiosk::GameNetwork::ResetSharedStateForTesting(); }
  engine::Engine& engine() { return *test_engine_; }
  kiosk::ResertSystem* Screen() { return engine().FindComponent<kiosk::ResertSystem>(); }

  engine::testing::TestEngine test_engine_;
};

TEST_F(MainSceneTest, PostSessionScreenShowsTheHolderThatFitsThePayment) {
  engine().LoadSceneNow("Main");
  ASSERT_NE(Screen(), nullptr);
  // Fatal, because indexes 0 to 2 are read below.
  ASSERT_EQ(Screen()->objCode.size(), 3u);
  kiosk::GameNetwork::isResertSystem = true;
  engine().Advance(1.5);
  // Every business-id read (the attract screen's number line makes one) sets local payment.
  ASSERT_TRUE(kiosk::GameNetwork::isLocalPay);
  EXPECT_TRUE(Screen()->objCode[0]->ActiveSelf());
  EXPECT_FALSE(Screen()->objCode[1]->ActiveSelf());
  EXPECT_FALSE(Screen()->objCode[2]->ActiveSelf());
  // Changed only after time has run, since another business-id read would set it back to true.
  // RunTime is then called directly, so the holder is chosen again without further frames.
  kiosk::GameNetwork::isLocalPay = false;
  Screen()->RunTime();
  EXPECT_FALSE(Screen()->objCode[0]->ActiveSelf());
  EXPECT_TRUE(Screen()->objCode[1]->ActiveSelf());
}

TEST_F(MainSceneTest, QueueModeShowsTheAdvertHolderWithItsPicture) {
  // A real encoded picture, so that it can be decoded into a sprite. It is PNG data under a .jpg
  // name, so the format has to be told from the content.
  const auto png = engine::EncodePng(engine::testing::NoisyTexture(4, 4, 3));
  test_engine_.fake_transport().Respond("http://content.test/ad/adResertSystem-16.jpg",
                                        FakeResponse::Ok(std::string(png.begin(), png.end())));
  engine().LoadSceneNow("Main");
  kiosk::GameNetwork::isResertSystem = true;
  // With this flag the advert holder, index 2, is the one expected, not a payment code.
  kiosk::GameNetwork::isShowPaidui = true;
  engine().Advance(1.5);
  ASSERT_EQ(Screen()->objCode.size(), 3u);
  EXPECT_TRUE(Screen()->objCode[2]->ActiveSelf());
  ASSERT_NE(Screen()->targetImage, nullptr);
  EXPECT_NE(Screen()->targetImage->sprite, nullptr);
  // The picture sits inside the advert holder, so this holds only when the holder and the objects
  // above it are active as well.
  EXPECT_TRUE(Screen()->targetImage->GetGameObject()->ActiveInHierarchy());
}

}  // namespace
}  // namespace scenes
