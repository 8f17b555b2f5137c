// The set-top-box launcher menu: tip, navigation, launches, entry 0, offline banner, menu table,
// and the set-top-box copy of the version check and update.
#include "relays/JoyUIBoxstickInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input/input_system.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/file_io.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/media/image_codec.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ObjectShake.h"
#include "kiosk/VersionCheck.h"

namespace kiosk {
namespace {

using engine::LogType;
using engine::ReachabilityOverride;
using engine::testing::FakeResponse;
using engine::testing::HostCall;
using engine::testing::LogCapture;
using engine::testing::RecordingHost;

// Both bases end in a slash because the tests append paths straight to them.
constexpr const char* kBackend = "https://backend.test/";
constexpr const char* kContent = "https://content.test/";
// The recording host reports this package name by default, so the default entry 0 names this
// application and leads to "welcome" rather than to the banner.
constexpr const char* kOwnPackage = RecordingHost::kDefaultPackageName;

// The business id is part of the URL, so a canned answer or a request count for id 5 says nothing
// about a request made with another id.
std::string MenuUrl(int businessid) {
  return std::string(kBackend) + "api-business/wx/QueryUIGameinfo?Businessid=" +
         std::to_string(businessid);
}

// Eight entries: 0 this application, 1..6 other packages, 7 "exit".
std::string EightEntries(const std::string& entry0 = kOwnPackage) {
  nlohmann::json list = nlohmann::json::array();
  list.push_back({{"code", 0}, {"name", "大厅"}, {"packageName", entry0}, {"path", ""}, {"businessid", 5}});
  for (int code = 1; code <= 6; ++code) {
    list.push_back({{"code", code},
                    {"name", "app" + std::to_string(code)},
                    {"packageName", "com.example.app" + std::to_string(code)},
                    {"path", "com.example.app" + std::to_string(code) + ".Main"},
                    {"businessid", 5}});
  }
  // The blanks and the tab around "exit" are deliberate: the entry has to quit the application
  // even so, and must not be started as a package of that name.
  list.push_back({{"code", 7}, {"name", "退出"}, {"packageName", "  exit \t"}, {"path", ""}, {"businessid", 5}});
  return list.dump();
}

// Fixture around one launcher scene. SetUp prepares a reachable network, equal versions and an
// eight-entry menu; a test overrides what it needs and then calls Start, which loads the scene
// through Build. Answers that matter to the first version check must therefore be set before
// Start.
class LauncherMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The menu table and the first-run flag are class-wide, so without these resets a test would
    // inherit the entries of the one before it and would not see the first-run tip.
    GameNetwork::ResetSharedStateForTesting();
    JoyUIBoxstickInput::ResetSharedStateForTesting();
    // Inherited from the GamepadRelay base, unlike the reset above, which the menu class declares
    // for its own shared state; both are needed.
    JoyUIBoxstickInput::ResetStateForTesting();
    engine::input::InputSystem::Instance().Reset();
    engine::input::InputSystem::Install(engine());
    GameNetwork::serverUrl = kBackend;
    GameNetwork::quorinServerUrl = kContent;
    engine::HostBridge::SetCurrentActivity(host);
    engine().settings().SetInt("businessid", 5);
    engine().App().SetVersion("12");
    engine().reachability().SetOverride(ReachabilityOverride::kReachable);
    // Build runs again on each load of "launcher", so the fixture's pointers always refer to the
    // scene loaded last.
    engine().RegisterScene("launcher", 0, [this](engine::Engine& e) { Build(e); });
    engine().RegisterScene("welcome", 2, [](engine::Engine& e) { e.CreateObject("loading"); });
    // The trailing line feed must not count as a difference: "12\n" has to equal the application
    // version "12", or the update download would start and the menu would not be requested.
    net().Respond(std::string(kContent) + "versionBusiness5.html", FakeResponse::Ok("12\n"));
    net().Respond(MenuUrl(5), FakeResponse::Ok(EightEntries()));
  }
  void TearDown() override {
    engine::input::InputSystem::Instance().Reset();
    JoyUIBoxstickInput::ResetStateForTesting();
    // The bridge is set through a static call and outlives the fixture, so this test's host is
    // detached before the next test installs its own.
    engine::HostBridge::SetCurrentActivity(nullptr);
    GameNetwork::ResetSharedStateForTesting();
    JoyUIBoxstickInput::ResetSharedStateForTesting();
  }

  void Build(engine::Engine& e) {
    // The batch spans the whole function because the menu's fields are filled after AddComponent,
    // while the first-run tip already needs them at creation.
    engine::Engine::CreationBatch batch(e);
    // A reload would otherwise append new buttons behind pointers into the previous scene.
    buttons.clear();
    for (int i = 0; i < button_count; ++i) {
      engine::GameObject* object = e.CreateObject("button" + std::to_string(i));
      auto* b = object->AddComponent<engine::ui::Button>();
      // This differs from kNormal so that a test can tell the selected button, which gets its
      // scene colour back, from the others, which are given normalColor.
      b->colors.normal = engine::Color{1, 0.8f, 0, 1};  // the scene's own colours
      object->AddComponent<ObjectShake>();
      buttons.push_back(b);
    }
    tips.clear();
    for (const char* name : {"tip0", "tip1", "tip2"}) {
      engine::GameObject* tip = e.CreateObject(name);
      // All tips start hidden, so a tip found active was shown by the menu.
      tip->SetActive(false);
      tips.push_back(tip);
    }
    // The downloaded tip picture ends up as the sprite of this image.
    tips[0]->AddComponent<engine::ui::Image>();
    countdown = e.CreateObject("tip0Text", tips[0])->AddComponent<engine::ui::Text>();
    banner = e.CreateObject("timeTextObj");
    banner_text = e.CreateObject("timeText", banner)->AddComponent<engine::ui::Text>();
    // Exists to be removed: the navigation test expects no "core" object once the menu has
    // started.
    e.CreateObject("core");
    menu = e.CreateObject("menu")->AddComponent<JoyUIBoxstickInput>();
    menu->button = buttons;
    menu->normalColor = kNormal;
    menu->tips = tips;
    menu->tip0Text = countdown;
    menu->timeTextObj = banner;
    menu->timeText = banner_text;
  }

  // Loads the menu; the first-run tip is closed unless `keep_tip`, and the menu table is in.
  void Start(bool keep_tip = false) {
    engine().LoadSceneNow("launcher");
    // Gives the version check and the menu request that follows it frames in which to finish, so
    // the table is filled before a test goes on.
    engine().RunFrames(3);
    // The check matters on a second load in one test: the tip no longer shows then, and a confirm
    // would open entry 0 instead of closing the tip.
    if (!keep_tip && tips[0]->ActiveSelf()) menu->OnClickOpenApp();
  }
  std::vector<bool> TipsShown() const {
    return {tips[0]->ActiveSelf(), tips[1]->ActiveSelf(), tips[2]->ActiveSelf()};
  }
  // Steps forward with wrapping, so going from 3 to 0 among eight buttons passes 4, 5, 6 and 7.
  // The position must exist and no tip or hint may be showing, since OnClickDp would then change
  // nothing and the loop would not end.
  void Select(int position) {
    while (menu->SelectedPosition() != position) menu->OnClickDp();
  }

  engine::Engine& engine() { return *test_engine_; }
  engine::testing::FakeTransport& net() { return test_engine_.fake_transport(); }

  static constexpr engine::Color kNormal{0.3f, 0.3f, 0.3f, 1};
  engine::testing::TestEngine test_engine_;
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  // Build reads this, so a test has to change it before Start.
  int button_count = 8;
  std::vector<engine::ui::Button*> buttons;
  std::vector<engine::GameObject*> tips;
  engine::ui::Text* countdown = nullptr;
  engine::GameObject* banner = nullptr;
  engine::ui::Text* banner_text = nullptr;
  JoyUIBoxstickInput* menu = nullptr;
};

TEST_F(LauncherMenuTest, FirstRunTipCountsNineToOneThenHidesAndIsNotShownAgain) {
  net().Respond(std::string(kContent) + "ad/uitips.png", FakeResponse::Status(404));
  LogCapture log;
  engine().LoadSceneNow("launcher");
  ASSERT_TRUE(tips[0]->ActiveSelf());
  std::vector<std::string> seen;
  // Eleven seconds at 30 frames a second, enough for the countdown from kTipCountdownStart to run
  // out.
  for (int frame = 0; frame < 30 * 11; ++frame) {
    engine().RunFrames(1);
    // Notes a text when it changes while the tip is up. The first one is 9, although the counter
    // starts at 10, and the final 0 is not noted because the tip is hidden by then.
    if (tips[0]->ActiveSelf() && (seen.empty() || seen.back() != countdown->text)) {
      seen.push_back(countdown->text);
    }
    // Stops at 8 s, well before the tip closes; after that the arrows would move the selection
    // again.
    if (frame < 30 * 8) {  // arrows do nothing while the tip shows
      menu->OnClickDp();
      EXPECT_EQ(menu->SelectedPosition(), 0);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2", "1"}));
  EXPECT_FALSE(tips[0]->ActiveSelf());
  EXPECT_EQ(countdown->text, "0");
  EXPECT_TRUE(log.Contains(LogType::kError, "404"));  // the tip showed without its picture

  engine().LoadSceneNow("launcher");  // a second creation in the same process
  engine().RunFrames(40);
  EXPECT_FALSE(tips[0]->ActiveSelf());
}

TEST_F(LauncherMenuTest, TheFirstConfirmOnlyClosesTheTipAndThePictureArrives) {
  // A real encoded picture is needed, as the sprite is set only if the answer can be decoded.
  const std::vector<uint8_t> png = engine::EncodePng(engine::testing::NoisyTexture(32, 18, 7));
  net().Respond(std::string(kContent) + "ad/uitips.png",
                FakeResponse::Ok(std::string(png.begin(), png.end())));
  Start(/*keep_tip=*/true);
  ASSERT_TRUE(tips[0]->ActiveSelf());
  ASSERT_NE(tips[0]->GetComponent<engine::ui::Image>()->sprite, nullptr);
  menu->OnClickOpenApp();
  EXPECT_EQ(TipsShown(), (std::vector<bool>{false, false, false}));
  // Longer than the 3 s launch hint, so a launch wrongly begun by the closing confirm would have
  // happened by now.
  engine().Advance(5);
  EXPECT_EQ(host->Count("startnApk"), 0u);
  EXPECT_EQ(engine().PendingSceneLoad(), "");
}

TEST_F(LauncherMenuTest, NavigationWrapsAtBothEndsAndHighlightsTheSelectedButton) {
  // Two more than kOpenablePositions, so 8 and 9 can be selected but have nothing to open.
  button_count = 10;
  Start();
  EXPECT_TRUE(GameNetwork::isTVBOX);
  EXPECT_EQ(engine().FindObject("core"), nullptr);
  menu->OnClickUp();
  EXPECT_EQ(menu->SelectedPosition(), 9);
  menu->OnClickRp();
  EXPECT_EQ(menu->SelectedPosition(), 0);
  // Left and up both step back: 0 wraps to 9, then 9 goes to 8.
  menu->OnClickLp();
  menu->OnClickUp();
  EXPECT_EQ(menu->SelectedPosition(), 8);
  for (int i = 0; i < 10; ++i) {
    const engine::Color scene_colour{1, 0.8f, 0, 1};
    EXPECT_EQ(buttons[i]->colors.normal, i == 8 ? scene_colour : kNormal) << i;
    EXPECT_EQ(buttons[i]->GetComponent<ObjectShake>()->isEnable, i == 8) << i;
  }
  menu->OnClickOpenApp();  // positions 8 and 9 open nothing
  engine().Advance(4);
  EXPECT_EQ(TipsShown(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(host->Count("startnApk"), 0u);
}

TEST_F(LauncherMenuTest, AGamepadWorksTheMenuOnReleases) {
  Start();
  engine::input::Gamepad& pad = engine::input::InputSystem::Instance().AddGamepad();
  // A frame runs after the press and another after the release, so the menu can see the two
  // changes separately.
  auto tap = [&](const char* control) {
    pad.Press(control);
    engine().RunFrames(1);
    pad.Release(control);
    engine().RunFrames(1);
  };
  pad.Press("dpad/down");
  engine().RunFrames(2);
  EXPECT_EQ(menu->SelectedPosition(), 0);  // nothing until the release
  EXPECT_TRUE(JoyUIBoxstickInput::DownDP);
  pad.Release("dpad/down");
  engine().RunFrames(1);
  EXPECT_EQ(menu->SelectedPosition(), 1);
  EXPECT_FALSE(JoyUIBoxstickInput::DownDP);
  tap("dpad/up");
  tap("dpad/left");
  // From 1, up leads to 0 and left wraps to 7.
  EXPECT_EQ(menu->SelectedPosition(), 7);
  pad.SetStick("leftStick", {0.0f, -1.0f});  // held down, then back to rest: one step on
  engine().RunFrames(1);
  pad.SetStick("leftStick", {0.0f, 0.0f});
  engine().RunFrames(1);
  EXPECT_EQ(menu->SelectedPosition(), 0);
  for (const char* control : {"leftShoulder", "rightShoulder", "buttonEast", "buttonWest",
                              "buttonNorth"}) {
    tap(control);
  }
  EXPECT_EQ(menu->SelectedPosition(), 0);
  EXPECT_EQ(host->Count("setVolume"), 0u);  // the volume keys act only in "Game"
  EXPECT_FALSE(menu->GetIstips());
  // Moves from 0 to 1, whose hint is tips[2].
  tap("dpad/right");
  tap("buttonSouth");  // "A" confirms
  EXPECT_TRUE(tips[2]->ActiveSelf());
  engine().Advance(3.2);
  EXPECT_EQ(host->Count("startnApk"), 1u);
}

TEST_F(LauncherMenuTest, AConfirmShowsTheHintOfItsPositionThenStartsTheEntry) {
  struct Case {
    int position;
    std::vector<bool> hint;
  };
  // Positions 1 and 2 show tips[2], positions 3 and 5 show tips[1]. The order of the cases is
  // mixed so that a hint left over from the previous round would be noticed.
  for (const Case& c : {Case{2, {false, false, true}}, Case{5, {false, true, false}},
                        Case{1, {false, false, true}}, Case{3, {false, true, false}}}) {
    Start();
    // The host outlives the scene reload, so the start recorded in the previous round has to be
    // dropped.
    host->ClearCalls();
    Select(c.position);
    menu->OnClickOpenApp();
    EXPECT_EQ(TipsShown(), c.hint) << c.position;
    // Confirms and arrows during the hint change nothing.
    engine().Advance(1);
    menu->OnClickOpenApp();
    menu->OnClickDp();
    menu->ButtonUp("A");
    EXPECT_EQ(menu->SelectedPosition(), c.position);
    // 2.5 s since the confirm, still inside the 3 s hint; the 0.6 s below brings it to 3.1 s.
    engine().Advance(1.5);
    EXPECT_EQ(host->Count("startnApk"), 0u);
    engine().Advance(0.6);
    const std::string package = "com.example.app" + std::to_string(c.position);
    EXPECT_EQ(host->CallsOf("startnApk"),
              (std::vector<HostCall>{{"startnApk", {package, package + ".Main"}}}))
        << c.position;
    EXPECT_EQ(TipsShown(), (std::vector<bool>{false, false, false}));
    // The second confirm came 1 s into the hint; had it queued a start of its own, that would show
    // up within these 4 s.
    engine().Advance(4);
    EXPECT_EQ(host->Count("startnApk"), 1u);  // one start per confirm
  }
}

TEST_F(LauncherMenuTest, AnExitEntryWithWhiteSpaceQuitsAtOnceWithItsHintShown) {
  Start();
  Select(7);
  menu->OnClickOpenApp();
  EXPECT_TRUE(tips[1]->ActiveSelf());
  // No time is advanced after the confirm, so quitting does not wait for the 3 s of the hint.
  EXPECT_TRUE(engine().QuitRequested());
  EXPECT_EQ(host->Count("startnApk"), 0u);
}

TEST_F(LauncherMenuTest, APositionWithoutAnEntryLeavesTheMenuUsable) {
  net().Respond(MenuUrl(5), FakeResponse::Ok(
      R"([{"code":0,"name":"a","packageName":"com.kiosk.test","path":"","businessid":5}])"));
  Start();
  Select(4);
  menu->OnClickOpenApp();
  EXPECT_FALSE(menu->GetIstips());
  menu->OnClickDp();
  EXPECT_EQ(menu->SelectedPosition(), 5);
  engine().Advance(4);
  EXPECT_EQ(host->Count("startnApk"), 0u);

  // The table loses the entry while its hint is on: the second step starts nothing.
  JoyUIBoxstickInput::UIMenu[5] = JoyUIBoxstickInput::SetUIGameInfo(5, "x", "com.x", "", 5, 5);
  menu->OnClickOpenApp();
  EXPECT_TRUE(tips[1]->ActiveSelf());
  JoyUIBoxstickInput::UIMenu.erase(5);
  engine().Advance(3.5);
  EXPECT_FALSE(menu->GetIstips());
  EXPECT_EQ(host->Count("startnApk"), 0u);
}

TEST_F(LauncherMenuTest, AFailingPackageStartQuits) {
  // The failing call is still recorded, so the test can check both that the start was tried once
  // and that the menu then asked to quit.
  host->Fail("startnApk");
  Start();
  Select(1);
  menu->OnClickOpenApp();
  engine().Advance(3.5);
  EXPECT_EQ(host->Count("startnApk"), 1u);
  EXPECT_TRUE(engine().QuitRequested());
}

TEST_F(LauncherMenuTest, OfflineConfirmShowsTheBannerAsksForARestartAndRecovers) {
  Start();
  // The baseline for the end of the test, where a second request proves that recovery ran the
  // version check and the menu load again.
  ASSERT_EQ(net().RequestsTo(MenuUrl(5)).size(), 1u);
  engine().reachability().SetOverride(ReachabilityOverride::kUnreachable);
  Select(3);
  menu->OnClickOpenApp();
  EXPECT_TRUE(banner->ActiveSelf());
  EXPECT_FALSE(menu->GetIstips());
  EXPECT_EQ(GameNetwork::downloadName, JoyUIBoxstickInput::kOfflineText);
  // The argument is kRestartDelayMs written as text.
  EXPECT_EQ(host->CallsOf("restartApplication"),
            (std::vector<HostCall>{{"restartApplication", {"120000"}}}));
  engine().Advance(2.5);
  EXPECT_EQ(banner_text->text, JoyUIBoxstickInput::kOfflineText);  // taken over once a second
  EXPECT_TRUE(banner->ActiveSelf());
  menu->OnClickDp();  // the menu still answers input
  EXPECT_EQ(menu->SelectedPosition(), 4);

  engine().reachability().SetOverride(ReachabilityOverride::kReachable);
  // Slightly over a second, so that one of the once-a-second checks is sure to fall into it.
  engine().Advance(1.1);
  EXPECT_FALSE(banner->ActiveSelf());
  EXPECT_EQ(net().RequestsTo(std::string(kContent) + "versionBusiness5.html").size(), 2u);
  EXPECT_EQ(net().RequestsTo(MenuUrl(5)).size(), 2u);
}

TEST_F(LauncherMenuTest, OfflineAtTheSecondStepHidesTheHintAndAsksForARestart) {
  // The two positions end their hints by different delayed steps: 0 would load "welcome", 4 would
  // start a package. Each has to notice the lost network by itself.
  for (int position : {0, 4}) {
    Start();
    host->ClearCalls();
    Select(position);
    menu->OnClickOpenApp();
    ASSERT_TRUE(menu->GetIstips()) << position;
    engine().reachability().SetOverride(ReachabilityOverride::kUnreachable);
    engine().Advance(3.2);
    EXPECT_FALSE(menu->GetIstips()) << position;
    EXPECT_TRUE(banner->ActiveSelf());
    EXPECT_EQ(host->Count("restartApplication"), 1u);
    EXPECT_EQ(host->Count("startnApk"), 0u);
    EXPECT_EQ(engine().PendingSceneLoad(), "");
    menu->OnClickDp();
    EXPECT_EQ(menu->SelectedPosition(), position + 1);
    // Without this the next round would start offline, and its version check and first confirm
    // would take another path.
    engine().reachability().SetOverride(ReachabilityOverride::kReachable);
  }
}

TEST_F(LauncherMenuTest, EntryZeroNamingThisApplicationOpensTheKioskScreens) {
  Start();
  Select(3);
  menu->OnClickGoto0();  // a scene button may call it directly
  EXPECT_EQ(menu->SelectedPosition(), 0);
  EXPECT_EQ(TipsShown(), (std::vector<bool>{false, false, true}));
  engine().Advance(2.9);
  EXPECT_EQ(engine().ActiveSceneName(), "launcher");
  engine().Advance(0.2);
  EXPECT_EQ(engine().ActiveSceneName(), "welcome");
}

TEST_F(LauncherMenuTest, EntryZeroNamingAnotherPackageShowsTheBannerAndAsksForARestart) {
  // With the network present, the package name alone makes entry 0 show the banner here.
  net().Respond(MenuUrl(5), FakeResponse::Ok(EightEntries("com.other.launcher")));
  Start();
  menu->OnClickOpenApp();
  EXPECT_TRUE(banner->ActiveSelf());
  EXPECT_FALSE(menu->GetIstips());
  EXPECT_EQ(host->CallsOf("restartApplication"),
            (std::vector<HostCall>{{"restartApplication", {"120000"}}}));
  engine().Advance(4);
  EXPECT_EQ(engine().ActiveSceneName(), "launcher");
}

TEST_F(LauncherMenuTest, EntryZeroOfflineOnlyMovesTheHighlight) {
  Start();
  Select(2);
  engine().reachability().SetOverride(ReachabilityOverride::kUnreachable);
  // Called directly rather than through OnClickOpenApp, whose offline confirm shows the banner and
  // asks for a restart.
  menu->OnClickGoto0();
  EXPECT_EQ(menu->SelectedPosition(), 0);
  EXPECT_FALSE(menu->GetIstips());
  EXPECT_FALSE(banner->ActiveSelf());
  EXPECT_EQ(host->Count("restartApplication"), 0u);
}

TEST_F(LauncherMenuTest, EntryZeroWithoutATableEntryDoesNothingBeyondTheHighlight) {
  // The request stays open, so the table remains empty as SetUp left it.
  net().Respond(MenuUrl(5), FakeResponse::Never());
  Start();
  menu->OnClickOpenApp();
  EXPECT_FALSE(menu->GetIstips());
  engine().Advance(4);
  EXPECT_EQ(engine().ActiveSceneName(), "launcher");
}

TEST_F(LauncherMenuTest, TheMenuRequestAndTheReadingOfItsAnswer) {
  struct Case {
    const char* body;
    std::vector<int> codes;  // table after the answer; {9} marks "as it was"
  };
  const Case cases[] = {
      {R"([{"code":"3","name":"a","packageName":"p","path":"","businessid":"5"}])", {3}},
      {R"([{"code":0,"name":"a","packageName":"p","path":"","businessid":5},
           {"code":1,"name":"b","packageName":"p","path":"","businessid":5},
           {"code":1,"name":"c","packageName":"p","path":"","businessid":5},
           {"code":3,"name":"d","packageName":"p","path":"","businessid":5}])", {0, 1}},
      {R"([{"code":0,"name":"a","packageName":"p","path":"","businessid":5},
           {"code":2,"name":null,"packageName":"p","path":"","businessid":5},
           {"code":4,"name":"d","packageName":"p","path":"","businessid":5}])", {0}},
      {R"([{"code":"x1","name":"a","packageName":"p","path":"","businessid":5}])", {}},
      // Any JSON answer empties the table first, one that is no list too.
      {R"({"code":1,"msg":"error"})", {}},
      {"42", {}},
      {"not json", {9}},
      {"   ", {9}},
  };
  for (const Case& c : cases) {
    JoyUIBoxstickInput::UIMenu.clear();
    JoyUIBoxstickInput::UIMenu[9] = JoyUIBoxstickInput::SetUIGameInfo(9, "old", "o", "", 9, 5);
    net().Respond(MenuUrl(5), FakeResponse::Ok(c.body));
    net().ClearLog();
    Start();
    const auto sent = net().RequestsTo(MenuUrl(5));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.method, engine::HttpMethod::kPost);
    EXPECT_EQ(sent[0].request.answer_timeout_ms, 4000);
    EXPECT_FALSE(sent[0].request.use_cache);
    std::vector<int> codes;
    for (const auto& [code, entry] : JoyUIBoxstickInput::UIMenu) {
      codes.push_back(code);
      EXPECT_EQ(entry.id, code);
      EXPECT_EQ(entry.code, code);
    }
    EXPECT_EQ(codes, c.codes) << c.body;
  }
  EXPECT_EQ(JoyUIBoxstickInput::UIMenu.size(), 1u);
}

TEST_F(LauncherMenuTest, VersionFileNamesOfTheSetTopBox) {
  // -16 stands for the expected result, not the setting: 999 is stored, and the file asked for is
  // versionBusiness-16.html. -2 has a file name of its own.
  for (int id : {-2, 5, -16}) {
    engine().settings().SetInt("businessid", id == -16 ? 999 : id);
    net().ClearLog();
    Start();
    const std::string file = id == -2 ? "tvbox.html" : "versionBusiness" + std::to_string(id) + ".html";
    EXPECT_EQ(net().RequestsTo(std::string(kContent) + file).size(), 1u) << id;
  }
}

TEST_F(LauncherMenuTest, AnUnreadableVersionFileShowsTheBannerAndAsksForARestart) {
  net().Respond(std::string(kContent) + "versionBusiness5.html", FakeResponse::Status(404));
  Start();
  EXPECT_TRUE(banner->ActiveSelf());
  EXPECT_EQ(GameNetwork::downloadName, JoyUIBoxstickInput::kOfflineText);
  // A lower bound, because the check may run and fail again within the frames of Start.
  EXPECT_GE(host->Count("restartApplication"), 1u);
  EXPECT_EQ(net().RequestsTo(MenuUrl(5)).size(), 0u);
  // Once a second while the network is there the check runs again.
  net().Respond(std::string(kContent) + "versionBusiness5.html", FakeResponse::Ok("12"));
  engine().Advance(1.5);
  EXPECT_FALSE(banner->ActiveSelf());
  EXPECT_EQ(net().RequestsTo(MenuUrl(5)).size(), 1u);
}

// The network is up but the content host fails: the version file is asked for again after
// 1, 2, 4 ... 60 s, not every second, and one restart is asked for in the spell.
TEST_F(LauncherMenuTest, AVersionFileThatKeepsFailingIsAskedForWithGrowingWaitsAndOneRestart) {
  const std::string version_file = std::string(kContent) + "versionBusiness5.html";
  const FakeResponse failures[] = {FakeResponse::Status(404), FakeResponse::Status(500),
                                   FakeResponse::Error(engine::TransportOutcome::kConnectionError, "reset")};
  for (const FakeResponse& failure : failures) {
    SCOPED_TRACE(failure.status_code);
    host->ClearCalls();
    net().ClearLog();
    net().Respond(version_file, failure);
    Start();
    engine().Advance(300);
    const auto sent = net().RequestsTo(version_file);
    const double waits[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
    ASSERT_GE(sent.size(), std::size(waits));
    ASSERT_LE(sent.size(), std::size(waits) + 2);
    for (size_t i = 0; i + 1 < sent.size(); ++i) {
      const double gap = sent[i + 1].sent_at - sent[i].sent_at;
      const double wait = i < std::size(waits) ? waits[i] : 60;
      EXPECT_GE(gap, wait - 0.05) << "re-check " << i + 1;
      EXPECT_LE(gap, wait + 0.1) << "re-check " << i + 1;
    }
    EXPECT_EQ(host->Count("restartApplication"), 1u);
    EXPECT_TRUE(banner->ActiveSelf());
    EXPECT_EQ(GameNetwork::downloadName, JoyUIBoxstickInput::kOfflineText);

    // Once the file is read the spell is over: the next failing spell asks for its own restart
    // and starts again from a 1 s wait.
    net().Respond(version_file, FakeResponse::Ok("12"));
    engine().Advance(61);
    EXPECT_FALSE(banner->ActiveSelf());
    net().Respond(version_file, failure);
    engine().reachability().SetOverride(ReachabilityOverride::kUnreachable);
    Select(3);
    menu->OnClickOpenApp();  // offline: the banner, and the launch's own restart request
    EXPECT_EQ(host->Count("restartApplication"), 2u);
    engine().reachability().SetOverride(ReachabilityOverride::kReachable);
    net().ClearLog();
    engine().Advance(0.5);
    EXPECT_EQ(net().RequestsTo(version_file).size(), 1u);
    EXPECT_EQ(host->Count("restartApplication"), 3u);
    engine().Advance(1.0);
    EXPECT_EQ(net().RequestsTo(version_file).size(), 2u);
    engine().Advance(1.0);
    EXPECT_EQ(net().RequestsTo(version_file).size(), 2u);
    EXPECT_EQ(host->Count("restartApplication"), 3u);
  }
}

TEST_F(LauncherMenuTest, ADifferentVersionDownloadsTheSetTopBoxPackageForTheHostsInstaller) {
  const std::string package = std::string("PK\x03\x04", 4) + "rest of the package";
  net().Respond(std::string(kContent) + "versionBusiness5.html", FakeResponse::Ok("13"));
  net().Respond(std::string(kContent) + "tvbox-5-release.apk", FakeResponse::Ok(package));
  const std::filesystem::path saved = test_engine_.DataFolder() / "tvbox-5-release.apk";
  engine::testing::WriteFile(saved, "old package");
  LogCapture log;
  Start();
  engine().RunFrames(3);
  EXPECT_EQ(engine::testing::ReadFile(saved), package);
  // Streamed into the file on the network thread, never held in memory, with the package bound.
  const auto sent = net().RequestsTo(std::string(kContent) + "tvbox-5-release.apk");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.download_file, saved);
  EXPECT_FALSE(sent[0].request.append_to_file);
  EXPECT_EQ(sent[0].request.max_file_bytes, VersionCheck::maxPackageBytes);
  EXPECT_EQ(sent[0].request.timeout_ms, 0);
  EXPECT_EQ(host->CallsOf("InstallApk"), (std::vector<HostCall>{{"InstallApk", {saved.string()}}}));
  EXPECT_EQ(host->Count("startActivity"), 0u);  // no own installer on the set-top box
  EXPECT_EQ(net().RequestsTo(MenuUrl(5)).size(), 0u);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "ver = 13 ver = 12"));
  EXPECT_TRUE(log.Contains(LogType::kInfo, "APK下载并保存成功：" + saved.string()));
  EXPECT_NE(GameNetwork::downloadName, "正在更新安装包，请稍后(版本12 至 13)。。。");
}

// Something the kiosk cannot take away holds the package's name: nothing is fetched into it.
TEST_F(LauncherMenuTest, AFolderInThePackagesPlaceIsReportedAndNothingIsFetched) {
  const std::filesystem::path saved = test_engine_.DataFolder() / "tvbox-5-release.apk";
  std::filesystem::create_directories(saved / "inside");
  net().Respond(std::string(kContent) + "versionBusiness5.html", FakeResponse::Ok("13"));
  LogCapture log;
  Start();
  engine().RunFrames(3);
  EXPECT_TRUE(log.Contains(LogType::kError, "APK保存失败：cannot delete " + saved.string()));
  EXPECT_TRUE(net().RequestsTo(std::string(kContent) + "tvbox-5-release.apk").empty());
  EXPECT_TRUE(std::filesystem::is_directory(saved / "inside"));
  EXPECT_EQ(host->Count("InstallApk"), 0u);
}

TEST_F(LauncherMenuTest, OnlyAWholeBoundedAndroidPackageReachesTheHostsInstaller) {
  struct Case {
    const char* name;
    FakeResponse answer;
  };
  const std::string package = std::string("PK\x03\x04", 4) + "rest";
  const Case cases[] = {
      {"two bytes", FakeResponse::Ok("PK")},
      {"an error page served 200", FakeResponse::Ok("<html>")},
      {"nothing", FakeResponse::Ok("")},
      {"longer than the bound", FakeResponse::Ok(package + std::string(4096, 'z'))},
      {"shorter than announced", FakeResponse::Ok(package).WithHeader("Content-Length", "999")},
      {"not there", FakeResponse::Status(404)},
  };
  const std::filesystem::path saved = test_engine_.DataFolder() / "tvbox-5-release.apk";
  VersionCheck::maxPackageBytes = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host->ClearCalls();
    engine::testing::WriteFile(saved, "old package");
    net().Respond(std::string(kContent) + "versionBusiness5.html", FakeResponse::Ok("13"));
    net().Respond(std::string(kContent) + "tvbox-5-release.apk", c.answer);
    LogCapture log;
    Start();
    engine().RunFrames(3);
    EXPECT_EQ(host->Count("InstallApk"), 0u);
    EXPECT_TRUE(log.Contains(LogType::kError, "APK下载失败："));
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
  VersionCheck::maxPackageBytes = int64_t{256} << 20;
}

}  // namespace
}  // namespace kiosk
