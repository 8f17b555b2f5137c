// The provisioning screen as the kiosk builds it.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/LoadBusiness.h"
#include "kiosk/LocalWebServer.h"
#include "scenes/KioskScenes.h"

namespace scenes {
namespace {

// The provisioning scene of the kiosk profile, loaded on a fresh data folder.
class ProvisioningSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kiosk::GameNetwork::ResetSharedStateForTesting();
    kiosk::LocalWebServer::configuredPort = 0;  // a free port
    RegisterKioskScenes(*test_engine_, "kiosk");
    test_engine_->LoadSceneNow(kProvisioningScene);
  }
  void TearDown() override {
    kiosk::LocalWebServer::configuredPort = kiosk::LocalWebServer::kDefaultPort;
    kiosk::GameNetwork::ResetSharedStateForTesting();
  }
  engine::testing::TestEngine test_engine_;
};

TEST_F(ProvisioningSceneTest, TheMessageStripIsNotTheDialog) {
  {
    engine::Engine& engine = *test_engine_;
    auto* screen = engine.FindComponent<kiosk::LoadBusiness>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Msg, nullptr);
    engine::GameObject* strip = screen->Msg->GetGameObject()->Parent();
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip, screen->FlmDialog);
    EXPECT_FALSE(strip->ActiveSelf());

    screen->FlmDialog->SetActive(true);  // the dialog is open
    screen->ShowMsg("请输入福利码！");
    EXPECT_TRUE(screen->Msg->GetGameObject()->ActiveInHierarchy());
    screen->ShowMsgexit();
    EXPECT_FALSE(strip->ActiveSelf());
    EXPECT_TRUE(screen->FlmDialog->ActiveSelf()) << "hiding the message leaves the dialog open";
  }
}

// A kiosk without a business id opens the dialog on the scene the kiosk builds: the code goes
// into a focused input field, and Enter or the OK button looks it up.
TEST_F(ProvisioningSceneTest, WithoutABusinessIdTheDialogOpensWithAFocusedInputField) {
  {
    engine::testing::TestEngine& test_engine = test_engine_;
    engine::Engine& engine = *test_engine;
    engine.RunFrames(3);
    EXPECT_EQ(engine.ActiveSceneName(), kProvisioningScene);
    auto* screen = engine.FindComponent<kiosk::LoadBusiness>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->FlmDialog->ActiveSelf());
    ASSERT_NE(screen->inputField, nullptr);
    EXPECT_TRUE(screen->inputField->IsFocused());
    auto* ok = engine.FindObject("OK")->GetComponent<engine::ui::Button>();
    ASSERT_NE(ok, nullptr);
    ok->onClick.Invoke();  // nothing typed yet
    EXPECT_EQ(screen->Msg->text, "请输入福利码！");
    test_engine.fake_transport().RespondPrefix(kiosk::GameNetwork::quorinServerUrl + "LoadBusiness_",
                                               engine::testing::FakeResponse::Status(404));
    screen->inputField->AppendText("88");
    screen->inputField->Submit();
    engine.RunFrames(2);
    EXPECT_FALSE(test_engine.fake_transport().RequestsTo(kiosk::GameNetwork::quorinServerUrl + "LoadBusiness_88.html").empty());
    // A wrong code: the message shows, and the field has the focus again to be corrected.
    EXPECT_EQ(screen->Msg->text, "请输入正确的福利码！");
    EXPECT_TRUE(screen->inputField->IsFocused());
    EXPECT_EQ(screen->inputField->text(), "88");
  }
}

// The dialog says what it is for and how it is answered, and shows its placeholder while empty.
TEST_F(ProvisioningSceneTest, TheDialogNamesItsCodeAndItsKeys) {
  engine::Engine& engine = *test_engine_;
  engine.RunFrames(2);
  auto* screen = engine.FindComponent<kiosk::LoadBusiness>();
  ASSERT_NE(screen, nullptr);
  auto text_of = [&](const char* name) -> std::string {
    engine::GameObject* object = engine.FindObject(name);
    auto* text = object != nullptr ? object->GetComponent<engine::ui::Text>() : nullptr;
    return text != nullptr && object->ActiveInHierarchy() ? text->text : std::string("(none)");
  };
  EXPECT_EQ(text_of("Title"), "设备开通");
  EXPECT_NE(text_of("Hint").find("福利码"), std::string::npos);
  EXPECT_NE(text_of("Hint").find("回车"), std::string::npos);
  EXPECT_EQ(screen->inputField->placeholder->text, "请输入福利码");
  EXPECT_TRUE(screen->inputField->placeholder->Enabled());
  engine::GameObject* ok = engine.FindObject("OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->FindChild("Text")->GetComponent<engine::ui::Text>()->text, "确定");
  screen->inputField->AppendText("1");
  EXPECT_FALSE(screen->inputField->placeholder->Enabled());
}

}  // namespace
}  // namespace scenes
