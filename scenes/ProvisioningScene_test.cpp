// The provisioning screen as the kiosk builds it.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LoadBusiness.h"
#include "kiosk/LocalWebServer.h"
#include "scenes/KioskScenes.h"

namespace scenes {
namespace {

TEST(ProvisioningSceneTest, TheMessageStripIsNotTheDialog) {
  kiosk::GameNetwork::ResetSharedStateForTesting();
  kiosk::LocalWebServer::configuredPort = 0;
  {
    engine::testing::TestEngine test_engine;
    engine::Engine& engine = *test_engine;
    RegisterKioskScenes(engine, "kiosk");
    engine.LoadSceneNow(kProvisioningScene);
    auto* screen = engine.FindComponent<kiosk::LoadBusiness>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Msg, nullptr);
    engine::GameObject* strip = screen->Msg->GetGameObject()->parent();
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip, screen->FlmDialog);
    EXPECT_FALSE(strip->active_self());

    screen->FlmDialog->SetActive(true);  // the dialog is open
    screen->ShowMsg("请输入福利码！");
    EXPECT_TRUE(screen->Msg->GetGameObject()->active_in_hierarchy());
    screen->ShowMsgexit();
    EXPECT_FALSE(strip->active_self());
    EXPECT_TRUE(screen->FlmDialog->active_self()) << "hiding the message leaves the dialog open";
  }
  kiosk::LocalWebServer::configuredPort = kiosk::LocalWebServer::kDefaultPort;
  kiosk::GameNetwork::ResetSharedStateForTesting();
}

}  // namespace
}  // namespace scenes
