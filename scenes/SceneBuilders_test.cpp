// The objects every first scene makes, on the scenes the kiosk builds.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/testing/test_engine.h"
#include "kiosk/BackgroundServiceOptimizer.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LocalWebServer.h"
#include "scenes/KioskScenes.h"

namespace scenes {
namespace {

class FirstSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kiosk::GameNetwork::ResetSharedStateForTesting();
    kiosk::LocalWebServer::configuredPort = 0;  // a free port
  }
  void TearDown() override {
    test_engine_.reset();
    kiosk::LocalWebServer::configuredPort = kiosk::LocalWebServer::kDefaultPort;
    kiosk::GameNetwork::ResetSharedStateForTesting();
  }
  engine::Engine& engine() { return **test_engine_; }

  std::unique_ptr<engine::testing::TestEngine> test_engine_;
};

// The carousel relay's way back loads build index 0 again: nothing kept is made twice, and the
// app services stay to give memory back on a pause in any later scene.
TEST_F(FirstSceneTest, LoadingBuildIndexZeroAgainMakesNoSecondSessionObjectOrServer) {
  for (const char* profile : {"kiosk", "tvbox"}) {
    SCOPED_TRACE(profile);
    test_engine_.reset();
    kiosk::GameNetwork::ResetSharedStateForTesting();
    test_engine_ = std::make_unique<engine::testing::TestEngine>();
    RegisterKioskScenes(engine(), profile);
    engine().LoadSceneNow(FirstScene(profile));
    engine().RunFrames(3);
    engine().LoadScene("Main");
    engine().RunFrames(3);
    ASSERT_EQ(engine().ActiveSceneName(), "Main");
    auto* services = engine().FindComponent<kiosk::BackgroundServiceOptimizer>();
    ASSERT_NE(services, nullptr) << "the app services are kept across loads";
    EXPECT_EQ(services->GetGameObject()->scene(), &engine().KeptScene());

    engine().LoadScene(0);
    engine().RunFrames(3);
    engine().LoadScene("Main");
    engine().RunFrames(3);
    EXPECT_EQ(engine().FindComponents<kiosk::GameNetwork>().size(), 1u);
    EXPECT_EQ(engine().FindComponents<kiosk::LocalWebServer>().size(), 1u);
    EXPECT_EQ(engine().FindComponents<kiosk::BackgroundServiceOptimizer>().size(), 1u);
    EXPECT_TRUE(engine().FindComponent<kiosk::LocalWebServer>()->IsListening());
  }
}

}  // namespace
}  // namespace scenes
