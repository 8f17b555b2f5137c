/*
 * Exercises the session panel inside a complete small scene, with a fake network, a recording host
 * and a journal of played sounds. Load stores the options, loads a scene by name and runs one
 * frame; Build reads those options and leaves its pointers in scene_ for the assertions. Time
 * moves only when a test advances the engine, which makes delays such as the mute and the
 * cancellation retries exact. Statics that outlive a scene, among them the last head picture and
 * the GameNetwork values, are reset around each test.
 */
#include "kiosk/ShowUserInfo.h"

#include <gtest/gtest.h>

#include "engine/platform/host_activity.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/recording_host.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/test_engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "engine/media/video_player.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameVideo.h"
#include "kiosk/MediaNames.h"
#include "relays/JoystickInput.h"

namespace kiosk {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using engine::testing::FakeResponse;
using engine::testing::FakeTransport;
using engine::testing::LogCapture;

// Ends in a slash because the request path is joined straight onto it.
constexpr const char* kServer = "https://backend.test/";
constexpr const char* kHeadUrl = "https://img.test/head/player.png";
constexpr engine::Color kGreen{0, 1, 0, 1};

// The caller picks the size, so a test can recognise its own picture by its width after decoding.
std::string PngBytes(int width, int height) {
  return engine::testing::SolidPngText(width, height, engine::Rgba8{200, 10, 10, 255});
}

// What the scene builder made, for the assertions.
struct PanelScene {
  ShowUserInfo* panel = nullptr;
  engine::GameObject* canvas = nullptr;
  engine::GameObject* strip = nullptr;  // a child the canvas had before the background
  std::vector<Game_switch> tabs;
  std::vector<engine::Animation*> animations;
  std::vector<engine::GameObject*> service;
  engine::GameObject* dialog = nullptr;
  // The single entry of the panel's myObject list, which LoadVideo switches on.
  engine::GameObject* part = nullptr;
  engine::ui::Image* head = nullptr;
  engine::ui::Text* name = nullptr;
  engine::ui::Text* surplus = nullptr;
  engine::ui::Text* user_text = nullptr;
  engine::AudioSource* sounds = nullptr;
  JoystickInput* relay = nullptr;
  // Stays null unless the scene is loaded with the preview option; the same holds for relay and
  // its option.
  engine::VideoPlayer* player = nullptr;
};

// Read by Build while the scene loads, so options have to be chosen through Load and cannot be
// changed on a finished scene.
struct SceneOptions {
  int buttons = 5;
  bool panel = true;
  bool relay = false;
  bool preview = false;
  bool first_tab_animating = false;  // as a previous refresh would have left it
};

class ShowUserInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    // The last head picture is static; left over from an earlier test, it would make a new panel
    // start with its image enabled.
    ShowUserInfo::ResetSharedStateForTesting();
    JoystickInput::isShowHelp = false;
    engine::AudioJournal::Clear();
    GameNetwork::serverUrl = kServer;
    GameNetwork::headimgurl = kHeadUrl;
    GameNetwork::nickname = "玩家一号";
    // ShowInfo gives up before sending when the network counts as unreachable, so the head picture
    // tests depend on this.
    engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
    // By default the head download stays open, so it neither logs nor changes the image in tests
    // about other things.
    net().Respond(kHeadUrl, FakeResponse::Never());
    // LoadVideo creates the background from this template and returns without one if it is
    // missing.
    engine().resources().Add<engine::Template>(
        "Background", std::make_shared<engine::Template>([](engine::GameObject& root) {
          root.AddComponent<engine::ui::Image>();
        }));
    engine().resources().Add<engine::AudioClip>("warn1", std::make_shared<engine::AudioClip>("warn1", 2));
    engine().resources().Add<engine::AudioClip>("warn3", std::make_shared<engine::AudioClip>("warn3", 2));
    engine().resources().Add<engine::AudioClip>("select", std::make_shared<engine::AudioClip>("select", 0.2));
    // One builder serves three names because the behaviour under test depends on the active
    // scene's name, not on its contents.
    for (const char* name : {"Game", "browse", "Main"}) {
      engine().RegisterScene(name, -1, [this](engine::Engine& e) { Build(e); });
    }
  }
  void TearDown() override {
    GameNetwork::ResetSharedStateForTesting();
    ShowUserInfo::ResetSharedStateForTesting();
    JoystickInput::isShowHelp = false;
  }

  engine::Engine& engine() { return *test_engine_; }
  FakeTransport& net() { return test_engine_.fake_transport(); }

  // Builds the scene and runs its first frame.
  PanelScene& Load(const std::string& scene, SceneOptions options = {}) {
    // Must come before LoadSceneNow, which calls Build.
    options_ = options;
    // Drops the pointers of the previous scene. References returned by earlier Load calls refer to
    // this same object and see the new scene.
    scene_ = PanelScene{};
    engine().LoadSceneNow(scene);
    engine().RunFrames(1);
    return scene_;
  }

  void Build(engine::Engine& e) {
    PanelScene& s = scene_;
    s.canvas = e.CreateObject("ImagesPresentationDownsideCanvas");
    // Made before the background, so Background comes first among the children only because
    // LoadVideo moves it there.
    s.strip = e.CreateObject("Strip", s.canvas);
    engine::GameObject* menu = e.CreateObject("LeftMenu");
    for (int i = 0; i < options_.buttons; ++i) {
      engine::GameObject* tab = e.CreateObject("Tab" + std::to_string(i), menu);
      Game_switch record;
      record.img = tab->AddComponent<engine::ui::Image>();
      record.txt1 = tab->AddComponent<engine::ui::Text>();
      record.btn = tab->AddComponent<engine::ui::Button>();
      // The background image sits on a child object of its own, so switching it off does not hide
      // the tab.
      record.BackgroundImg = e.CreateObject("TabBg" + std::to_string(i), tab)->AddComponent<engine::ui::Image>();
      auto* animation = tab->AddComponent<engine::Animation>();
      if (i == 0 && options_.first_tab_animating) animation->Play();
      s.tabs.push_back(record);
      s.animations.push_back(animation);
    }
    for (int i = 0; i < 2; ++i) {
      engine::GameObject* service = e.CreateObject("CustomerService" + std::to_string(i));
      // Starts hidden, so a visible panel can only come from the code under test.
      service->SetActive(false);
      s.service.push_back(service);
    }
    s.dialog = e.CreateObject("ExitDialog");
    s.dialog->SetActive(false);
    s.part = e.CreateObject("PanelPart");
    s.head = e.CreateObject("Head")->AddComponent<engine::ui::Image>();
    s.name = e.CreateObject("Name")->AddComponent<engine::ui::Text>();
    s.surplus = e.CreateObject("Surplus")->AddComponent<engine::ui::Text>();
    // A text left by the scene, to tell a first frame that clears it from one that leaves it
    // alone.
    s.surplus->text = "剩余12分钟";
    s.user_text = e.CreateObject("UserText")->AddComponent<engine::ui::Text>();
    s.user_text->text = "客服电话：（场景）";
    s.sounds = e.CreateObject("Sounds")->AddComponent<engine::AudioSource>();
    if (options_.panel) {
      s.panel = e.CreateObject("ShowUserInfo")->AddComponent<ShowUserInfo>();
      // Position 0 is "warn1" and position 1 is "warn3"; the warning tests pass these positions to
      // PlayGameOver.
      s.panel->audioGameOver = {e.resources().Load<engine::AudioClip>("warn1"),
                                e.resources().Load<engine::AudioClip>("warn3")};
      s.panel->btnGameAll = s.tabs;
      s.panel->ImagesPresentationDownsideCanvas = s.canvas;
      s.panel->headimgurl = s.head;
      s.panel->nickname = s.name;
      s.panel->CustomerService = s.service;
      s.panel->surplusTime = s.surplus;
      s.panel->ExitDialog = s.dialog;
      s.panel->myObject = {s.part};
      s.panel->audioSource = s.sounds;
      s.panel->UserText = s.user_text;
    }
    if (options_.relay) {
      s.relay = e.CreateObject("InputHandler")->AddComponent<JoystickInput>();
      s.relay->audioSource = s.sounds;
      s.relay->audioClipSelect = e.resources().Load<engine::AudioClip>("select");
      // Null when the scene has no panel.
      s.relay->showUserInfo = s.panel;
    }
    if (options_.preview) {
      engine::GameObject* object = e.CreateObject("GameVideo");
      s.player = object->AddComponent<engine::VideoPlayer>();
      // GameVideo works on this player, so tests read the volume and the playing state from
      // s.player.
      object->AddComponent<GameVideo>()->_mediaPlayer = s.player;
    }
  }

  // Names in the order they were played. The journal is shared by all scenes, so tests clear it
  // before the action they measure.
  std::vector<std::string> PlayedClips() {
    std::vector<std::string> clips;
    for (const engine::AudioPlay& play : engine::AudioJournal::Entries()) clips.push_back(play.clip);
    return clips;
  }
  // Looks requests up without the query, which carries the device and the openid. The result is a
  // copy taken now; call again to see later requests.
  std::vector<engine::testing::FakeTransport::SentRequest> Cancellations() {
    return net().RequestsTo(std::string(kServer) + "api-business/wx/cancellation");
  }

  engine::testing::TestEngine test_engine_;
  SceneOptions options_;
  PanelScene scene_;
};

// --- category menu ---

TEST_F(ShowUserInfoTest, MenuHighlightsTheSelectedCategoryAndTogglesItsAnimation) {
  // Set before the load because the panel colours the menu at creation.
  GameNetwork::isDoules = 2;
  // Tab 0 is already animating but not selected, so the creation refresh has to stop it as well as
  // start tab 2.
  PanelScene& s = Load("Game", {.first_tab_animating = true});

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const bool selected = i == 2;
    const engine::Color expected = selected ? kGreen : engine::Color::White();
    EXPECT_EQ(s.tabs[i].img->color, expected);
    EXPECT_EQ(s.tabs[i].txt1->color, expected);
    EXPECT_EQ(s.tabs[i].BackgroundImg->GetGameObject()->ActiveSelf(), selected);
    EXPECT_EQ(s.animations[i]->IsPlaying(), selected);
  }

  // Creation was the first refresh and started the animation; this second one stops it and the
  // third starts it again.
  s.panel->initLeftMenu();  // same category again: its animation stops
  EXPECT_FALSE(s.animations[2]->IsPlaying());
  s.panel->initLeftMenu();
  EXPECT_TRUE(s.animations[2]->IsPlaying());
}

TEST_F(ShowUserInfoTest, CustomerServiceTabShowsOnlyTheMerchantsPanel) {
  // Chooses the second panel, so the first one must stay hidden in all cases.
  GameNetwork::CustomerService = 1;
  struct Case {
    int isDoules;
    bool shown;
  };
  for (const Case& c : {Case{13, true}, Case{2, false}, Case{0, false}}) {
    SCOPED_TRACE(c.isDoules);
    GameNetwork::isDoules = c.isDoules;
    PanelScene& s = Load("Game");
    EXPECT_EQ(s.service[1]->ActiveSelf(), c.shown);
    EXPECT_FALSE(s.service[0]->ActiveSelf());
    if (c.isDoules == 13) {
      // Category 13 lies beyond the five tabs, so no tab is highlighted.
      for (const Game_switch& tab : s.tabs) EXPECT_EQ(tab.img->color, engine::Color::White());
    }
  }

  PanelScene& s = scene_;  // isDoules 0: hidden
  // The button toggles the panel whatever the category is, which is why it opens here although
  // category 0 is selected.
  s.panel->OnClickCustomerService();
  EXPECT_TRUE(s.service[1]->ActiveSelf());
  s.panel->OnClickCustomerService();
  EXPECT_FALSE(s.service[1]->ActiveSelf());
  EXPECT_FALSE(s.service[0]->ActiveSelf());
}

TEST_F(ShowUserInfoTest, CategoryButtonSelectsThePreviousCategoryThroughTheRelay) {
  struct Case {
    int num;
    int selected;
  };
  // Numbers count from 1, so 3 selects index 2 and 1 selects index 0. Stepping back from 0 wraps
  // to 4, the last of the five tabs, and -3 also ends there.
  for (const Case& c : {Case{3, 2}, Case{1, 0}, Case{0, 4}, Case{-3, 4}}) {
    SCOPED_TRACE(c.num);
    PanelScene& s = Load("Game", {.relay = true});
    engine::AudioJournal::Clear();
    LogCapture log;

    s.panel->OnClickDouble(c.num);

    EXPECT_TRUE(log.Contains(LogType::kInfo, "OnClickDouble = " + std::to_string(c.num)));
    EXPECT_EQ(GameNetwork::isDoules, c.selected);
    // The tab is green without a further call from the test, so the click itself must have
    // refreshed the menu.
    EXPECT_EQ(s.tabs[c.selected].img->color, kGreen);
    EXPECT_EQ(PlayedClips(), std::vector<std::string>{"select"});
  }
}

TEST_F(ShowUserInfoTest, CategoryButtonOnlySetsTheIndexWhereNoStepHappens) {
  // Two ways to get no step: a relay in "Main", and "Game" with no relay at all. In both the given
  // number stays as it is.
  for (bool relay : {true, false}) {
    SCOPED_TRACE(relay);
    PanelScene& s = Load(relay ? "Main" : "Game", {.relay = relay});
    s.panel->OnClickDouble(3);
    EXPECT_EQ(GameNetwork::isDoules, 3);
  }
}

// --- first frame ---

TEST_F(ShowUserInfoTest, FirstFrameOutsideBrowseShowsThePlayerAndClearsTheLogin) {
  struct Case {
    const char* scene;
    bool clears;
  };
  for (const Case& c : {Case{"Game", true}, Case{"browse", false}}) {
    SCOPED_TRACE(c.scene);
    GameNetwork::isFirstLogin = true;
    GameNetwork::openid = "o-player";
    net().ClearLog();
    // Load is written out here because the dialog has to be opened between the load and the first
    // frame, which is what closes it.
    options_ = {};
    scene_ = PanelScene{};
    engine().LoadSceneNow(c.scene);
    scene_.dialog->SetActive(true);
    engine().RunFrames(1);
    PanelScene& s = scene_;

    EXPECT_EQ(GameNetwork::isFirstLogin, !c.clears);
    EXPECT_EQ(GameNetwork::openid, c.clears ? "" : "o-player");
    EXPECT_EQ(s.surplus->text, c.clears ? "" : "剩余12分钟");
    EXPECT_EQ(s.dialog->ActiveSelf(), !c.clears);
    // In "browse" the name stays empty, since the first frame there does not write the nickname.
    EXPECT_EQ(s.name->text, c.clears ? "玩家一号" : "");
    EXPECT_EQ(net().RequestsTo(kHeadUrl).size(), c.clears ? 1u : 0u);
  }
}

TEST_F(ShowUserInfoTest, CustomerServiceNumberReplacesTheSceneTextOnlyWhenSet) {
  struct Case {
    const char* tel;
    const char* shown;
  };
  // A number made of blanks counts as not set, just like an empty one, and the scene's own text
  // stays.
  for (const Case& c : {Case{"400-800-1234", "客服电话：400-800-1234"}, Case{" \t", "客服电话：（场景）"},
                        Case{"", "客服电话：（场景）"}}) {
    SCOPED_TRACE(c.tel);
    GameNetwork::tel = c.tel;
    // "browse" skips the player part of the first frame, so this also shows that the number is
    // handled apart from it.
    EXPECT_EQ(Load("browse").user_text->text, c.shown);
  }
}

// --- head picture ---

TEST_F(ShowUserInfoTest, HeadPictureIsShownAndTheNextPanelStartsWithIt) {
  // The half second leaves room to see the image switched off before the picture arrives.
  net().Respond(kHeadUrl, FakeResponse::Ok(PngBytes(3, 2)).After(0.5));
  PanelScene& first = Load("Game");
  EXPECT_FALSE(first.head->Enabled());
  engine().Advance(1);
  ASSERT_NE(first.head->sprite, nullptr);
  EXPECT_EQ(first.head->sprite->texture->Width(), 3);
  EXPECT_TRUE(first.head->Enabled());
  // Held separately because first and second name the same scene_, which the next Load fills anew.
  const std::shared_ptr<engine::Sprite> picture = first.head->sprite;

  // The second panel's own download does not finish, so a picture on it can only be the one kept
  // by the class.
  net().Respond(kHeadUrl, FakeResponse::Never());
  PanelScene& second = Load("Game");
  // Compares the sprite objects, not their contents: the picture is reused without being decoded
  // again.
  EXPECT_EQ(second.head->sprite, picture);
  EXPECT_TRUE(second.head->Enabled());
}

TEST_F(ShowUserInfoTest, HeadPictureFailuresAreOnlyLogged) {
  struct Case {
    const char* what;
    FakeResponse answer;
    LogType kind;
    const char* text;
  };
  // Four stages can fail: no connection, an error status, a body that is no picture, and a PNG cut
  // after 40 bytes. The connection failure is logged as information and the others as errors.
  const std::vector<Case> cases = {
      {"connection", FakeResponse::Error(engine::TransportOutcome::kConnectionError, "refused"),
       LogType::kInfo, "加载失败:"},
      {"status", FakeResponse::Status(404, "<html>missing</html>"), LogType::kError, "-------------"},
      {"no picture", FakeResponse::Ok("GIF89a but not really"), LogType::kError, "-------------"},
      {"truncated", FakeResponse::Ok(PngBytes(4, 4).substr(0, 40)), LogType::kError, "-------------"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net().Respond(kHeadUrl, c.answer);
    // Capture starts before the load, because the request already goes out in the first frame.
    LogCapture log;
    PanelScene& s = Load("Game");
    engine().Advance(0.5);
    EXPECT_EQ(log.Count(c.kind, std::string(c.text) + kHeadUrl), 1u);
    // No failure stores a picture for the class, so the next case starts with an empty image too.
    EXPECT_EQ(s.head->sprite, nullptr);
    EXPECT_FALSE(s.head->Enabled());
  }
}

TEST_F(ShowUserInfoTest, HeadPictureIsNotRequestedOffline) {
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  Load("Game");
  // Gives a late request time to show up before the log is checked.
  engine().Advance(1);
  EXPECT_TRUE(net().RequestsTo(kHeadUrl).empty());
}

TEST_F(ShowUserInfoTest, SceneEndDuringTheHeadDownloadAbortsIt) {
  // Five seconds keeps the download open while the scene is replaced.
  net().Respond(kHeadUrl, FakeResponse::Ok(PngBytes(2, 2)).After(5));
  Load("Game");
  Load("browse");
  // Goes past the moment of the answer, so a routine that had outlived its scene would store the
  // picture by now.
  engine().Advance(6);
  // "browse" asks for no head picture, so the one request is that of the ended scene.
  ASSERT_EQ(net().RequestsTo(kHeadUrl).size(), 1u);
  EXPECT_TRUE(net().RequestsTo(kHeadUrl)[0].cancelled);
  EXPECT_EQ(ShowUserInfo::LastHeadPictureForTesting(), nullptr);
}

// --- warnings ---

TEST_F(ShowUserInfoTest, WarningMutesThePreviewForThreeSeconds) {
  PanelScene& s = Load("Game", {.preview = true});
  engine::AudioJournal::Clear();

  // The mute starts at 0 s and its end is due at 3 s. The checks fall at 2.9 s, still silent, and
  // at 3.1 s, back at full volume, with the second warning at 1.5 s.
  s.panel->PlayGameOver(1);
  EXPECT_EQ(s.player->Volume(), 0.0f);
  EXPECT_EQ(PlayedClips(), std::vector<std::string>{"warn3"});
  engine().Advance(1.5);
  s.panel->PlayGameOver(0);  // a second warning: the first restore still comes at 3 s
  engine().Advance(1.4);
  EXPECT_EQ(s.player->Volume(), 0.0f);
  engine().Advance(0.2);
  EXPECT_EQ(s.player->Volume(), 1.0f);
  EXPECT_EQ(PlayedClips(), (std::vector<std::string>{"warn3", "warn1"}));
}

TEST_F(ShowUserInfoTest, WarningOutsideTheClipListDoesNothing) {
  PanelScene& s = Load("Game", {.preview = true});
  engine::AudioJournal::Clear();
  // The list holds two clips, so 2 is the first index past its end; -1 covers the other side.
  for (int index : {2, -1}) {
    s.panel->PlayGameOver(index);
    EXPECT_EQ(s.player->Volume(), 1.0f);
    EXPECT_FALSE(s.panel->IsInvoking("closeObjectShake"));
  }
  EXPECT_TRUE(PlayedClips().empty());
}

TEST_F(ShowUserInfoTest, WarningWithoutPreviewStillSounds) {
  PanelScene& s = Load("Game");
  engine::AudioJournal::Clear();
  s.panel->PlayGameOver(0);
  EXPECT_EQ(PlayedClips(), std::vector<std::string>{"warn1"});
  // With nothing muted there is nothing to restore, so no delayed call is left behind.
  EXPECT_FALSE(s.panel->IsInvoking("closeObjectShake"));
}

// --- returned game ---

class ReturnedGameTest : public ShowUserInfoTest {
 protected:
  // The state a launch leaves behind: panel parts hidden, background destroyed.
  void Launch(PanelScene& s) {
    // Destroying takes effect by the end of the frame run below, so the lookup that follows
    // expects null.
    engine().Destroy(engine().FindObject("Background"));
    s.part->SetActive(false);
    engine().RunFrames(1);
    ASSERT_EQ(engine().FindObject("Background"), nullptr);
  }
  // Records the calls made to the host. A test that needs it connects it and disconnects it again,
  // since the current activity is shared by the whole process.
  std::shared_ptr<engine::testing::RecordingHost> host_ =
      std::make_shared<engine::testing::RecordingHost>();
};

TEST_F(ReturnedGameTest, HostMessageZeroRestoresThePanelAndReplaysThePreview) {
  const std::string url = "https://cdn.test/previews/racer.mp4";
  // The file is put where the preview looks for this address in its cache, so playing needs no
  // download.
  const fs::path cached = test_engine_.DataFolder() / media_names::VideoCacheFileName(url);
  fs::copy_file(fs::path(KIOSK_ENGINE_FIXTURES) / "clip_1s.mp4", cached);
  GameNetwork::videopath = url;
  engine::HostBridge::SetCurrentActivity(host_);
  PanelScene& s = Load("Game", {.preview = true});
  ASSERT_EQ(s.canvas->Children().front()->Name(), "Background");
  Launch(s);

  // Goes through the object's message table, as a call from the host would, and returns 1 for the
  // one component that took it.
  EXPECT_EQ(s.panel->GetGameObject()->SendMessage("GetAndroidCallBack", "0"), 1);

  EXPECT_EQ(host_->Count("setVolume"), 1u);
  EXPECT_EQ(host_->CallsOf("setVolume")[0].arguments, std::vector<std::string>{"2"});
  engine::HostBridge::SetCurrentActivity(nullptr);
  EXPECT_TRUE(s.part->ActiveSelf());
  // Two children mean one new background beside the strip; a duplicate would make it three.
  ASSERT_EQ(s.canvas->Children().size(), 2u);
  EXPECT_EQ(s.canvas->Children()[0]->Name(), "Background");
  EXPECT_EQ(s.canvas->Children()[1].get(), s.strip);
  engine().RunFrames(1);  // the player prepares the file off the main thread
  EXPECT_TRUE(s.player->IsPlaying());
  EXPECT_EQ(fs::path(s.player->CurrentPath()), fs::absolute(cached));
  EXPECT_EQ(GameNetwork::videopath, url);
}

TEST_F(ReturnedGameTest, OtherHostMessagesChangeNothing) {
  engine::HostBridge::SetCurrentActivity(host_);
  PanelScene& s = Load("Game", {.preview = true});
  Launch(s);

  // The text has to be exactly "0": a leading space or an empty message is ignored, with no
  // trimming or number parsing.
  for (const char* text : {"1", " 0", ""}) s.panel->GetAndroidCallBack(text);

  EXPECT_EQ(host_->Count("setVolume"), 0u);
  engine::HostBridge::SetCurrentActivity(nullptr);
  EXPECT_FALSE(s.part->ActiveSelf());
  EXPECT_EQ(engine().FindObject("Background"), nullptr);
  // The player has not been given a file at all, which is stricter than not playing.
  EXPECT_FALSE(s.player->IsOpen());
}

TEST_F(ReturnedGameTest, WithoutPreviewTheReplayIsOnlyLogged) {
  GameNetwork::videopath = "https://cdn.test/previews/racer.mp4";
  PanelScene& s = Load("Game");
  Launch(s);
  LogCapture log;

  s.panel->GetAndroidCallBack("0");  // no volume hook connected: the rest still happens

  EXPECT_TRUE(log.Contains(LogType::kInfo, "videopath = gameVideo is null https://cdn.test/previews/racer.mp4"));
  EXPECT_TRUE(s.part->ActiveSelf());
  EXPECT_NE(engine().FindObject("Background"), nullptr);
}

TEST_F(ShowUserInfoTest, BackgroundIsMadeOnlyWhenTheSceneHasNone) {
  PanelScene& s = Load("Game");
  // Creation has already made the background, so this second call must leave the two children,
  // Background and Strip.
  s.panel->LoadVideo();
  EXPECT_EQ(s.canvas->Children().size(), 2u);
}

// --- exit dialog and cancellation ---

TEST_F(ShowUserInfoTest, ConfirmSendsTheCancellationOnlyWhileTheDialogIsOpen) {
  PanelScene& s = Load("Game");
  // Set after Load because the first frame in "Game" empties it.
  GameNetwork::openid = "wx open&id";  // set by the poll after the first frame

  s.panel->OnClickCancellation();
  // The dialog is still closed here, so confirming must send nothing.
  EXPECT_TRUE(Cancellations().empty());

  s.dialog->SetActive(true);
  s.panel->OnClickCancellation();
  const auto sent = Cancellations();
  ASSERT_EQ(sent.size(), 1u);
  // The space becomes %20 and the ampersand %26; a bare ampersand would end the openid and begin
  // another parameter.
  EXPECT_EQ(sent[0].request.url, std::string(kServer) + "api-business/wx/cancellation?device=" +
                                     GameNetwork::GetMacAddress() + "&openid=wx%20open%26id");
  EXPECT_EQ(sent[0].request.method, engine::HttpMethod::kPost);
  EXPECT_EQ(sent[0].request.answer_timeout_ms, 5000);
  engine().Advance(1);  // the answer (a connection error here) is not looked at
  EXPECT_TRUE(s.dialog->ActiveSelf());
  EXPECT_EQ(engine().ActiveSceneName(), "Game");

  s.panel->OnClickCancel();
  EXPECT_FALSE(s.dialog->ActiveSelf());
  s.panel->SetExitMsg();  // the session object's path ignores the dialog
  EXPECT_EQ(Cancellations().size(), 2u);
}

TEST_F(ShowUserInfoTest, CancellationThatCannotBeBuiltIsTriedThreeMoreTimesASecondApart) {
  PanelScene& s = Load("Game");
  s.dialog->SetActive(true);
  // An address without a scheme fails while the request is being prepared, so each attempt ends in
  // the catch branch and nothing reaches the network.
  GameNetwork::serverUrl = "backend without scheme/";
  LogCapture log;

  s.panel->OnClickCancellation();
  // Attempts run at 0, 1, 2 and 3 s. At 2.5 s three have failed and the fourth is waiting, so
  // there is no warning yet; at 3.5 s the fourth has failed and logged it.
  engine().Advance(2.5);
  EXPECT_FALSE(log.Contains(LogType::kWarning, "cancellation not sent: "));
  EXPECT_TRUE(s.panel->IsInvoking("RetryCancellation"));
  engine().Advance(1);
  EXPECT_EQ(log.Count(LogType::kWarning, "cancellation not sent: "), 1u);
  EXPECT_FALSE(s.panel->IsInvoking("RetryCancellation"));
  // Time for a further attempt that must not come.
  engine().Advance(5);
  for (const auto& sent : net().Requests()) {
    EXPECT_EQ(sent.request.url.find("cancellation"), std::string::npos) << sent.request.url;
  }
}

TEST_F(ShowUserInfoTest, CancellationRetrySendsOnceTheUrlCanBeBuilt) {
  PanelScene& s = Load("Game");
  s.dialog->SetActive(true);
  GameNetwork::serverUrl = "backend without scheme/";
  s.panel->OnClickCancellation();
  // The address is repaired at 0.5 s, between the failed first attempt and the retry due at 1 s;
  // the next check is at 1.1 s.
  engine().Advance(0.5);
  GameNetwork::serverUrl = kServer;
  engine().Advance(0.6);
  EXPECT_EQ(Cancellations().size(), 1u);
  // A request that was sent ends the chain, so the count stays at one.
  engine().Advance(5);
  EXPECT_EQ(Cancellations().size(), 1u);
}

TEST_F(ShowUserInfoTest, CancellationRetryStopsWhenTheDialogCloses) {
  PanelScene& s = Load("Game");
  GameNetwork::serverUrl = "backend without scheme/";
  s.panel->SetExitMsg();  // a remote stop, dialog closed
  // With a good address the retry at 1 s could succeed, so the closed dialog is the one thing that
  // holds it back. It then schedules nothing more.
  GameNetwork::serverUrl = kServer;
  engine().Advance(5);
  EXPECT_TRUE(Cancellations().empty());
  EXPECT_FALSE(s.panel->IsInvoking("RetryCancellation"));
}

}  // namespace
}  // namespace kiosk
