#include "kiosk/OpenIE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_text.h"
#include "engine/platform/web_view.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::testing::LogCapture;
using engine::ui::Text;

constexpr const char* kContent = "https://content.test/";

class OpenIETest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    GameNetwork::quorinServerUrl = kContent;
    engine::WebView::Clear();
  }
  void TearDown() override { GameNetwork::ResetSharedStateForTesting(); }

  engine::Engine& engine() { return *test_engine_; }
  Text* AddText(engine::GameObject* parent, const std::string& name) {
    return engine().CreateObject(name, parent)->AddComponent<Text>();
  }
  // The holder with its queue panel and privacy label, and the number label when asked for.
  OpenIE* AddHolder(bool with_number) {
    engine::Engine::CreationBatch batch(engine());
    engine::GameObject* object = engine().CreateObject("OpenIE");
    auto* holder = object->AddComponent<OpenIE>();
    holder->showPaidui = engine().CreateObject("paidui", object);
    holder->ShowPaiduiMsgUI = AddText(holder->showPaidui, "msg");
    holder->myIE = AddText(object, "privacy");
    if (with_number) holder->deviceidText = AddText(object, "number");
    return holder;
  }

  engine::testing::TestEngine test_engine_;
};

TEST_F(OpenIETest, NumberLabelShowsDeviceNumberAndBusinessIdAndHidesTheQueuePanel) {
  engine().settings().SetInt("businessid", 7);
  struct Case {
    const char* deviceid;
    const char* label;
  } cases[] = {{"A12", "编号：A12-7"}, {"", "编号：-7"}};
  for (const Case& c : cases) {
    GameNetwork::deviceid = c.deviceid;
    OpenIE* holder = AddHolder(true);
    EXPECT_EQ(holder->deviceidText->text, c.label);
    EXPECT_FALSE(holder->showPaidui->ActiveSelf());
    EXPECT_EQ(holder->myIE->text, "隐私政策");  // reading the business id turns the shop on
    engine().Destroy(holder->GetGameObject());
    engine().RunFrames(1);
  }
}

TEST_F(OpenIETest, PrivacyButtonFollowsShopAndCustomerService) {
  struct Case {
    bool shop;
    int customer_service;
    const char* label;
    std::vector<std::string> opened;
  } cases[] = {
      {false, 1, "敬请期待", {}},
      {true, 1, "隐私政策", {std::string(kContent) + "h5/displayPrivacyPolicy.html"}},
      {true, 0, "隐私政策", {kContent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + std::to_string(c.customer_service));
    engine::WebView::Clear();
    GameNetwork::isShowShop = c.shop;
    GameNetwork::CustomerService = c.customer_service;
    OpenIE* holder = AddHolder(false);
    engine().RunFrames(1);
    EXPECT_EQ(holder->myIE->text, c.label);
    holder->OnClickOpenIE();
    EXPECT_EQ(engine::WebView::OpenedUrls(), c.opened);
    engine().Destroy(holder->GetGameObject());
    engine().RunFrames(1);
  }
}

TEST_F(OpenIETest, UnsetFieldsAreSkippedAndAMissingQueuePanelIsReported) {
  LogCapture log;
  auto* holder = engine().CreateObject("OpenIE")->AddComponent<OpenIE>();
  EXPECT_TRUE(log.Contains(LogType::kWarning, "showPaidui变量未赋值，请在Inspector中赋值"));
  engine().RunFrames(1);
  holder->OnClickOpenIEtoURL("https://content.test/help.html");
  EXPECT_EQ(engine::WebView::OpenedUrls(), std::vector<std::string>{"https://content.test/help.html"});
}

}  // namespace
}  // namespace kiosk
