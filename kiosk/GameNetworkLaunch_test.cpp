// Starting a chosen game: the queue check, the host's eleven arguments, the launch report,
// and the host-call wrappers.
#include <gtest/gtest.h>

#include "engine/testing/log_capture.h"
#include "kiosk/testing/session_fixture.h"

namespace kiosk {
namespace {

using engine::testing::FakeResponse;
using engine::testing::HostCall;
using engine::testing::LogCapture;
using engine::LogType;

// Checks the launch from RunApp to what the host and the backend receive. The fixture supplies a
// recording host, a fake network and scenes built from the carousel_scene flags, so a test sets
// its flags first and then calls GoToScene. Starts and Reports count what has been recorded so
// far, which is why a test with several launches compares against an earlier count. Queue answers
// arrive on a later frame, so those tests run a frame before they look for a start.
class LaunchTest : public testing::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Set before the catalogue is loaded and any test enters a scene; tests that need a missing
    // panel or pop-up clear one flag and enter the scene afterwards.
    carousel_scene = {.panel = true, .queue_panel = true, .pay_popup = true};
    LoadCatalogue(testing::CatalogueJson(3));
    poll_answer = FakeResponse::Never();
  }
  size_t Starts() { return host->Count("StartOtherActivityMethod"); }
  size_t Reports() { return Sent("api-business/wx/updategameinfohandle").size(); }
  // Registers the answer for the exact address RunApp will ask, device id included, so it is
  // called before RunApp.
  void AnswerQueue(const std::string& body) {
    net().Respond(std::string(testing::kTestServer) + "api-business/wx/Querypaidui?device=" +
                      GameNetwork::GetMacAddress(),
                  FakeResponse::Ok(body));
  }
};

TEST_F(LaunchTest, InGameTheGameStartsWithItsElevenArgumentsAndIsReported) {
  GoToScene("Game");
  GameNetwork::openid = "  ";  // a blank openid: the device id stands in
  // The trailing slash is deliberate input: the report below must still name the game "racer".
  network->RunApp("apps/racer/", "1001");
  ASSERT_EQ(Starts(), 1u);
  const std::string id = GameNetwork::GetMacAddress();
  // The first argument is empty because no session has set begintime. The fifth joins deviceid
  // "1001" to the device id, which replaces the blank openid.
  EXPECT_EQ(host->CallsOf("StartOtherActivityMethod")[0].arguments,
            (std::vector<std::string>{"", "tenant", "secret", "ch", "1001_" + id, "1", "720", id,
                                      "1080", "ch", "1"}));
  ASSERT_EQ(Reports(), 1u);
  const auto report = Sent("api-business/wx/updategameinfohandle")[0].request;
  // The report keeps the blank openid, encoded as two %20, although the host was given the device
  // id in its place.
  EXPECT_EQ(report.url, std::string(testing::kTestServer) +
                            "api-business/wx/updategameinfohandle?deviceid=" + id +
                            "&name=racer&openid=%20%20");
  EXPECT_EQ(report.answer_timeout_ms, 4000);
  EXPECT_FALSE(report.use_cache);
  // The destroyed background is looked for only after a frame has run.
  engine().RunFrames(1);
  EXPECT_EQ(engine().FindObject("Background"), nullptr);
  EXPECT_FALSE(Panel()->myObject[0]->ActiveSelf());
  EXPECT_EQ(Panel()->surplusTime->text, "");
  EXPECT_EQ(GameNetwork::androidJavaObject, nullptr);  // the handles are dropped afterwards
}

TEST_F(LaunchTest, OutsideGameThePayPopUpShowsAndNothingStarts) {
  GoToScene("browse");
  network->RunApp("apps/racer", "1001");
  EXPECT_TRUE(engine().FindObject("QRObject") != nullptr);
  EXPECT_EQ(Starts(), 0u);
  EXPECT_EQ(Reports(), 0u);
  // The flag counts when a scene is built, so the scene is entered again.
  carousel_scene.pay_popup = false;
  GoToScene("browse");
  network->RunApp("apps/racer", "1001");  // no pop-up in the scene: nothing at all
  EXPECT_EQ(Starts(), 0u);
}

TEST_F(LaunchTest, QueueAnswersDecideTheStart) {
  GameNetwork::isShowPaidui = true;
  network->CancelInvoke();
  GoToScene("Game");
  struct Case {
    const char* body;
    bool starts;
  } cases[] = {{"1", false}, {"1\n", true}, {"0", true}, {"<html>busy</html>", true}};
  // Only the bare "1" blocks the start; a line break after it or an HTML page lets the game run.
  // The four cases share one host record, hence the fresh count at the top of each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const size_t before = Starts();
    AnswerQueue(c.body);
    network->RunApp("apps/racer", "1001");
    EXPECT_EQ(Starts(), before);  // nothing before the answer
    engine().RunFrames(1);
    EXPECT_EQ(Starts(), before + (c.starts ? 1 : 0));
  }
}

TEST_F(LaunchTest, AQueuedPlayerSeesTheMessageForFiveSeconds) {
  GameNetwork::isShowPaidui = true;
  LoadCatalogue([] {
    auto catalogue = testing::CatalogueJson(3);
    // The first entry's videopath supplies the queue message. It holds "time" twice to show that
    // both places get the same number.
    catalogue[0]["videopath"] = "wait time min, number ahead, time!";
    return catalogue;
  }());
  GoToScene("Game");
  AnswerQueue("1");
  network->RunApp("apps/racer", "1001");
  engine().RunFrames(1);
  OpenIE* queue = engine().FindComponent<OpenIE>();
  EXPECT_TRUE(queue->showPaidui->ActiveSelf());
  const std::string& text = queue->ShowPaiduiMsgUI->text;
  int t1 = 0, n = 0, t2 = 0;
  // Reading three integers also proves that no placeholder word was left in the text.
  ASSERT_EQ(std::sscanf(text.c_str(), "wait %d min, %d ahead, %d!", &t1, &n, &t2), 3) << text;
  EXPECT_EQ(t1, t2);
  EXPECT_GE(t1, 15);
  // The upper bounds 30 and 40 are exclusive, so 29 and 39 are the largest values that can appear.
  EXPECT_LE(t1, 29);
  EXPECT_GE(n, 20);
  EXPECT_LE(n, 39);
  EXPECT_EQ(Starts(), 0u);
  // The panel closes 5 s after the answer: at 4.9 s it is still up, and the next 0.2 s passes the
  // limit.
  engine().Advance(4.9);
  EXPECT_TRUE(queue->showPaidui->ActiveSelf());
  engine().Advance(0.2);
  EXPECT_FALSE(queue->showPaidui->ActiveSelf());
}

TEST_F(LaunchTest, QueueModeWithoutAQueuePanelDoesNothingAtAll) {
  GameNetwork::isShowPaidui = true;
  carousel_scene.queue_panel = false;
  GoToScene("Game");
  network->RunApp("apps/racer", "1001");
  engine().RunFrames(2);
  // The panel is looked for before anything is sent, so even the question to the backend is
  // absent.
  EXPECT_TRUE(Sent("api-business/wx/Querypaidui").empty());
  EXPECT_EQ(Starts(), 0u);
  EXPECT_EQ(Reports(), 0u);
}

// The lookup throws before the host call, and the exception leaves RunGame ahead of the report, so
// both counts stay at zero and RunApp writes the log line.
TEST_F(LaunchTest, AnUnknownGameStartsNothingAndIsLogged) {
  GoToScene("Game");
  LogCapture log;
  network->RunApp("apps/racer", "no-such-id");
  EXPECT_EQ(Starts(), 0u);
  EXPECT_EQ(Reports(), 0u);
  EXPECT_TRUE(log.Contains(LogType::kError, "Error in RunApp: "));
}

// Here the start returns early instead of throwing, so RunGame carries on: the report is sent and
// the remaining time is cleared.
TEST_F(LaunchTest, WithoutAHostTheReportIsStillSent) {
  engine::HostBridge::SetCurrentActivity(nullptr);
  GoToScene("Game");
  LogCapture log;
  network->RunApp("apps/racer", "1001");
  EXPECT_TRUE(log.Contains(LogType::kError, "初始化AndroidJavaObject失败: "));
  EXPECT_EQ(Reports(), 1u);
  EXPECT_EQ(Panel()->surplusTime->text, "");
}

TEST_F(LaunchTest, FailingHostCallsQuitExceptTheGameStart) {
  LogCapture log;
  // Makes the restart call throw, which must lead to both the log line and a quit request.
  host->Fail("restartApplication");
  GameNetwork::OnRestartApp();
  EXPECT_TRUE(log.Contains(LogType::kError, "重启应用失败: "));
  EXPECT_TRUE(engine().QuitRequested());
}

TEST_F(LaunchTest, HostWrappersPassTheirArguments) {
  GameNetwork::OnRestartApp(120000);
  GameNetwork::setAndroidVolume(1);
  GameNetwork::startApk("com.example.app", "/apps/app");
  // Compares the whole record, so the order counts and an extra host call would fail the test.
  // Numbers are recorded as text.
  EXPECT_EQ(host->Calls(), (std::vector<HostCall>{{"restartApplication", {"120000"}},
                                                  {"setVolume", {"1"}},
                                                  {"startnApk", {"com.example.app", "/apps/app"}}}));
  EXPECT_FALSE(engine().QuitRequested());
}

TEST_F(LaunchTest, LastPartOfAPath) {
  // Covers both kinds of separator, several of them at the end, a bare name, and two inputs
  // without any name, which give an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/c/", "c"}, {"a\\b.apk", "b.apk"}, {"", ""}, {"///", ""}, {"game", "game"},
      {"com.x/apps//y\\\\", "y"}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(network->GetLastPartNameOfPath(text), expected) << text;
  }
}

TEST_F(LaunchTest, ExitGameOpensTheDialogWithTheCloseSoundUnlessHelpIsShown) {
  GoToScene("Game");
  engine::GameObject* relay_object = engine().CreateObject("relay");
  auto* relay = relay_object->AddComponent<JoystickInput>();
  relay->audioSource = relay_object->AddComponent<engine::AudioSource>();
  relay->audioClipclose = std::make_shared<engine::AudioClip>("close", 0.5);
  relay->showUserInfo = Panel();
  relay->helpImage = engine().CreateObject("help");
  // Emptied so that the single entry expected below can come only from the calls in this test.
  engine::AudioJournal::Clear();

  GameNetwork::ExitGame(relay);  // the help picture is shown: nothing
  EXPECT_FALSE(Panel()->ExitDialog->ActiveSelf());
  relay->helpImage->SetActive(false);
  GameNetwork::ExitGame(relay);
  EXPECT_TRUE(Panel()->ExitDialog->ActiveSelf());
  // One entry after two calls shows that the call made while help was up played nothing.
  ASSERT_EQ(engine::AudioJournal::Entries().size(), 1u);
  EXPECT_EQ(engine::AudioJournal::Entries()[0].clip, "close");
  GameNetwork::ExitGame(nullptr);  // no relay: nothing, no crash
}

}  // namespace
}  // namespace kiosk
