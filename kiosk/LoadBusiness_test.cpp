// The provisioning screen: going on to "welcome", the business-code lookup and its messages.
#include "kiosk/LoadBusiness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::TransportOutcome;
using engine::testing::FakeResponse;
using engine::testing::LogCapture;

// The trailing slash matters: the screen joins file names straight onto this base, as in kContent
// + "LoadBusiness_1234.html".
constexpr const char* kContent = "https://content.test/";

// Each test starts with the screen wired and its dialog open, an empty request log and
// welcome_loads at 0. The screen is kept across loads, so tests can go on using its pointers after
// "welcome" has loaded.
class LoadBusinessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    // Must be set before the component is added: the constructor builds the banner address from it
    // once, while GetBusiness reads it again at each lookup.
    GameNetwork::quorinServerUrl = kContent;
    engine().RegisterScene("provisioning", 0, [](engine::Engine&) {});
    // Counting runs of the scene builder, where the active scene's name would not do, lets a test
    // tell a second load of "welcome" from the first.
    engine().RegisterScene("welcome", 1, [this](engine::Engine&) { ++welcome_loads; });
    engine().LoadSceneNow("provisioning");
    // Kept across loads so that the screen outlives its own first-frame hand-over.
    engine::GameObject* object = engine().CreateObject("LoadBusiness");
    engine().KeepAcrossLoads(object);
    {
      engine::Engine::CreationBatch batch(engine());
      screen = object->AddComponent<LoadBusiness>();
      screen->inputField = engine().CreateObject("InputField", object)->AddComponent<engine::ui::InputField>();
      // ShowMsg and ShowMsgexit switch the parent of Msg on and off, so the text needs a strip of
      // its own. Placed directly under the screen's object, it would switch the whole screen off.
      engine::GameObject* strip = engine().CreateObject("MsgStrip", object);
      screen->Msg = engine().CreateObject("Msg", strip)->AddComponent<engine::ui::Text>();
      strip->SetActive(false);
      screen->targetImage = engine().CreateObject("Banner", object)->AddComponent<engine::ui::Image>();
      screen->FlmDialog = engine().CreateObject("FlmDialog", object);
      screen->FlmDialog->SetActive(false);
    }
    engine().RunFrames(1);  // no business id stored: the dialog opens and fetches its banner
    engine().RunFrames(1);
    // Drops the banner request, so the request counts in the tests cover lookups alone.
    net().ClearLog();
    welcome_loads = 0;
  }
  // The GameNetwork state is static and outlives the test engine; without this reset the address
  // and business id would leak into the next test.
  void TearDown() override { GameNetwork::ResetSharedStateForTesting(); }

  // The answer is registered before the press because the request goes out during OnClickOK. The
  // frames afterwards let the routine resume and the scene load take effect.
  void Type(const std::string& code, FakeResponse answer) {
    net().RespondPrefix(std::string(kContent) + "LoadBusiness_", std::move(answer));
    screen->inputField->SetText(code);
    screen->OnClickOK();
    engine().RunFrames(2);
  }
  bool StripShown() { return screen->Msg->GetGameObject()->Parent()->ActiveSelf(); }
  // HasKey keeps "nothing stored" apart from a stored number; a default value could be mistaken
  // for an answer from the host.
  std::optional<int> Stored() {
    if (!engine().settings().HasKey("businessid")) return std::nullopt;
    return engine().settings().GetInt("businessid");
  }

  engine::Engine& engine() { return *test_engine_; }
  engine::testing::FakeTransport& net() { return test_engine_.fake_transport(); }

  engine::testing::TestEngine test_engine_;
  LoadBusiness* screen = nullptr;
  int welcome_loads = 0;
};

TEST(LoadBusinessFirstFrameTest, GoesStraightOnToWelcomeWithTheBusinessIdRead) {
  GameNetwork::ResetSharedStateForTesting();
  engine::testing::TestEngine test_engine;
  // 7 differs from the 999 that OnFirstFrame uses as its default, so the dialog branch is skipped.
  test_engine->settings().SetInt("businessid", 7);  // a provisioned kiosk
  test_engine->RegisterScene("provisioning", 0, [](engine::Engine& e) {
    e.CreateObject("LoadBusiness")->AddComponent<LoadBusiness>();
  });
  test_engine->RegisterScene("welcome", 1, [](engine::Engine&) {});
  test_engine->LoadSceneNow("provisioning");
  // Cleared just before the frames run, so the true expected below has to come from the
  // GetBusinessid call in OnFirstFrame.
  GameNetwork::isShowShop = false;
  test_engine->RunFrames(2);
  EXPECT_EQ(test_engine->ActiveSceneName(), "welcome");
  EXPECT_TRUE(GameNetwork::isShowShop);  // the getter's effects on the shared flags
  EXPECT_TRUE(test_engine.fake_transport().Requests().empty());  // no dialog, no banner
  GameNetwork::ResetSharedStateForTesting();
}

// Without a stored business id the dialog opens, its input field focused; typing and Enter look
// the code up as the OK button does.
TEST(LoadBusinessFirstFrameTest, WithoutABusinessIdTheDialogOpensAndTakesTheTypedCode) {
  GameNetwork::ResetSharedStateForTesting();
  GameNetwork::quorinServerUrl = "https://content.test/";
  engine::testing::TestEngine test_engine;
  LoadBusiness* screen = nullptr;
  engine::ui::InputField* field = nullptr;
  test_engine->RegisterScene("provisioning", 0, [&](engine::Engine& e) {
    engine::Engine::CreationBatch batch(e);
    engine::GameObject* object = e.CreateObject("LoadBusiness");
    screen = object->AddComponent<LoadBusiness>();
    screen->FlmDialog = e.CreateObject("FlmDialog", object);
    screen->FlmDialog->SetActive(false);
    // The field sits inside the inactive dialog, as in the real scene, so the focus check below
    // also covers OpenDialog activating the dialog before the field. Msg and targetImage stay null
    // here, which the screen tolerates.
    field = e.CreateObject("inputField", screen->FlmDialog)->AddComponent<engine::ui::InputField>();
    field->onSubmit.AddListener([&screen](const std::string&) { screen->OnClickOK(); });
    screen->inputField = field;
  });
  test_engine->RegisterScene("welcome", 1, [](engine::Engine&) {});
  test_engine.fake_transport().RespondPrefix("https://content.test/LoadBusiness_", FakeResponse::Ok("57"));
  test_engine->LoadSceneNow("provisioning");
  test_engine->RunFrames(2);
  EXPECT_EQ(test_engine->ActiveSceneName(), "provisioning");
  EXPECT_TRUE(screen->IsDialogShown());
  EXPECT_TRUE(screen->FlmDialog->ActiveSelf());
  EXPECT_TRUE(field->IsFocused());
  field->AppendText(" 1234");
  field->Submit();
  test_engine->RunFrames(3);
  // This screen is not kept across loads, so once "welcome" is active, screen and field point to
  // destroyed components and must not be used.
  EXPECT_EQ(test_engine->ActiveSceneName(), "welcome");
  EXPECT_EQ(test_engine->settings().GetInt("businessid", 999), 57);
  ASSERT_FALSE(test_engine.fake_transport().RequestsTo("https://content.test/LoadBusiness_1234.html").empty());
  GameNetwork::ResetSharedStateForTesting();
}

TEST_F(LoadBusinessTest, ATrimmedCodeIsLookedUpStoredAndWelcomeLoaded) {
  LogCapture log;
  Type(" 1234 ", FakeResponse::Ok("57"));
  // The bare base address matches any file on the content host, so a count of 1 also rules out a
  // repeated lookup.
  const auto sent = net().RequestsTo(std::string(kContent));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.url, std::string(kContent) + "LoadBusiness_1234.html");
  EXPECT_EQ(sent[0].request.method, engine::HttpMethod::kGet);
  EXPECT_EQ(Stored(), 57);
  // Holds only because GetBusiness calls Save right after SetInt.
  EXPECT_FALSE(engine().settings().HasUnsavedChanges());
  EXPECT_EQ(GameNetwork::CurrentBusinessidForTesting(), 57);
  EXPECT_EQ(GameNetwork::GetBusinessid(), 57);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "businessid = 1234"));
  // Two blanks after the equals sign would mean the untrimmed text was logged.
  EXPECT_FALSE(log.Contains(LogType::kInfo, "businessid =  1234"));
  EXPECT_EQ(welcome_loads, 1);
}

TEST_F(LoadBusinessTest, TheCodeIsOnePathSegment) {
  // Dots pass through unchanged but "/" becomes %2F, so the path gains no extra level. The two
  // Chinese characters take three UTF-8 bytes each, and the blank becomes %20.
  const std::pair<const char*, const char*> cases[] = {
      {"../../etc/passwd", "LoadBusiness_..%2F..%2Fetc%2Fpasswd.html"},
      {"12?x=1#y", "LoadBusiness_12%3Fx%3D1%23y.html"},
      {"福利 8", "LoadBusiness_%E7%A6%8F%E5%88%A9%208.html"}};
  for (const auto& [code, file] : cases) {
    net().ClearLog();
    // A 404 makes GetBusiness return before storing or loading anything, so the cases do not
    // affect one another.
    Type(code, FakeResponse::Status(404));
    ASSERT_EQ(net().Requests().size(), 1u) << code;
    EXPECT_EQ(net().Requests()[0].request.url, std::string(kContent) + file);
  }
}

// Storing and going on are separate outcomes: a successful answer loads "welcome" even if its body
// does not parse. 99999999999 exceeds the 32-bit maximum of 2147483647, and the 404 carries "57"
// to show that a failed answer's body is ignored.
TEST_F(LoadBusinessTest, AnswersDecideWhatIsStoredAndWhetherWelcomeFollows) {
  struct Case {
    const char* name;
    FakeResponse answer;
    std::optional<int> stored;
    bool goes_on;
  } cases[] = {
      {"signed, white space", FakeResponse::Ok(" -7\n"), -7, true},
      {"plus sign", FakeResponse::Ok("+12"), 12, true},
      {"not a number", FakeResponse::Ok("<html>57</html>"), std::nullopt, true},
      {"out of range", FakeResponse::Ok("99999999999"), std::nullopt, true},
      {"empty body", FakeResponse::Ok(""), std::nullopt, true},
      {"unknown code", FakeResponse::Status(404, "57"), std::nullopt, false},
      {"no connection", FakeResponse::Error(TransportOutcome::kConnectionError, "refused"),
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting, counter and message strip are put back for each case, or a 12 stored by one case
    // would pass for the result of the next.
    engine().settings().DeleteKey("businessid");
    welcome_loads = 0;
    screen->ShowMsgexit();
    Type("1234", c.answer);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(welcome_loads, c.goes_on ? 1 : 0);
    EXPECT_EQ(StripShown(), !c.goes_on);
    if (!c.goes_on) {
      EXPECT_EQ(screen->Msg->text, "请输入正确的福利码！");
    }
  }
}

TEST_F(LoadBusinessTest, AnEmptyCodeAsksForOneAndSendsNothing) {
  LogCapture log;
  Type("  \t ", FakeResponse::Ok("57"));
  EXPECT_TRUE(net().Requests().empty());
  EXPECT_EQ(screen->Msg->text, "请输入福利码！");
  EXPECT_TRUE(StripShown());
  // OnClickOK logs after both branches, so an empty code leaves a line too.
  EXPECT_TRUE(log.Contains(LogType::kInfo, "businessid = "));
  engine().Advance(3.1);
  EXPECT_EQ(screen->Msg->text, "");
  EXPECT_FALSE(StripShown());
  EXPECT_EQ(welcome_loads, 0);
}

// ShowMsg cancels the pending hide and schedules a new one. The first message alone would vanish
// at 3 s; the second, shown at 2 s, moves that to 5 s.
TEST_F(LoadBusinessTest, EachMessageStaysThreeSecondsAfterTheLastOne) {
  screen->ShowMsg("first");
  engine().Advance(2);
  screen->ShowMsg("second");
  EXPECT_EQ(screen->Msg->text, "second");
  engine().Advance(2.5);  // 4.5 s after the first
  EXPECT_TRUE(StripShown());
  EXPECT_EQ(screen->Msg->text, "second");
  // Now 5.1 s after the first message and 3.1 s after the second.
  engine().Advance(0.6);
  EXPECT_FALSE(StripShown());
}

TEST_F(LoadBusinessTest, EachPressStartsItsOwnLookup) {
  // Exact addresses are needed, since both codes share the prefix. The first press is answered at
  // 2 s and the second at 1 s, so the answers arrive in reverse order.
  net().Respond(std::string(kContent) + "LoadBusiness_1.html", FakeResponse::Ok("11").After(2));
  net().Respond(std::string(kContent) + "LoadBusiness_2.html", FakeResponse::Ok("22").After(1));
  screen->inputField->SetText("1");
  screen->OnClickOK();
  screen->inputField->SetText("2");
  screen->OnClickOK();
  EXPECT_EQ(net().Requests().size(), 2u);  // neither waits for nor cancels the other
  engine().Advance(1.5);
  EXPECT_EQ(Stored(), 22);
  EXPECT_EQ(welcome_loads, 1);
  engine().Advance(1);
  EXPECT_EQ(Stored(), 11);  // the last answer wins
  EXPECT_EQ(welcome_loads, 2);
}

TEST_F(LoadBusinessTest, ALookupEndsWithTheScreen) {
  net().RespondPrefix(std::string(kContent) + "LoadBusiness_", FakeResponse::Ok("57").After(1));
  screen->inputField->SetText("1234");
  screen->OnClickOK();
  // The answer is due at 1 s, so the lookup is still waiting here. From this line on screen
  // dangles, and the checks below read the settings and the fixture's counter instead.
  engine().Destroy(screen->GetGameObject());
  engine().Advance(2);
  EXPECT_EQ(Stored(), std::nullopt);
  EXPECT_EQ(welcome_loads, 0);
}

}  // namespace
}  // namespace kiosk
