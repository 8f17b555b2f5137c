/*
 * Runs the countdown screen that follows a session in a test engine, with prepared answers in
 * place of the network. Build makes the scene and publishes it in scene_, Load runs its first
 * frame, and Ticks moves time on by whole ticks, so a test can name the tick it looks at. The
 * flags that steer the screen are statics of GameNetwork: tests set them directly, and SetUp and
 * TearDown reset them with the picture cache so that one test does not feed the next.
 */
#include "kiosk/ResertSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/media/image_codec.h"
#include "engine/testing/picture_fixtures.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/test_engine.h"
#include "engine/media/texture.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"

namespace kiosk {
namespace {

using engine::testing::FakeResponse;
using engine::testing::FakeTransport;

constexpr const char* kContent = "https://content.test/";
// The address expected of the screen uses http, although the base set in SetUp uses https.
constexpr const char* kAdvertNoBusiness = "http://content.test/ad/adResertSystem-16.jpg";

std::string PngText() { return engine::testing::SolidPngText(4, 4, engine::Rgba8{0, 128, 255, 255}); }

// Raw pointers into the scene built last. They go stale when that scene ends, and a reference to
// scene_ shows the new scene after the next Load.
struct MainScene {
  std::vector<engine::GameObject*> holders;
  std::vector<engine::ui::Text*> counts;
  engine::ui::Image* advert = nullptr;
  ResertSystem* screen = nullptr;

  bool Shown(size_t i) const { return holders[i]->ActiveSelf(); }
  // Order follows Build: QRLocal, QROther, Advert. Exactly three holders must exist before this is
  // called.
  std::vector<bool> ShownHolders() const { return {Shown(0), Shown(1), Shown(2)}; }
  // The three count texts agree; returns their text, or a marker when they do not.
  std::string Count() const {
    for (const engine::ui::Text* t : counts) {
      if (t->text != counts[0]->text) return "<texts differ>";
    }
    return counts[0]->text;
  }
};

class ResertSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    ImageDownloader::ClearMemoryCache();
    GameNetwork::quorinServerUrl = kContent;
    GameNetwork::isFirstLogin = false;  // so that setting it shows
    // Both names share one builder, so the scene name is the single difference a test sees between
    // them.
    for (const char* name : {"Main", "Lobby"}) {
      engine().RegisterScene(name, -1, [this](engine::Engine& e) { Build(e); });
    }
    engine().RegisterScene("browse", -1, [](engine::Engine&) {});
  }
  void TearDown() override {
    GameNetwork::ResetSharedStateForTesting();
    ImageDownloader::ClearMemoryCache();
  }

  engine::Engine& engine() { return *test_engine_; }
  FakeTransport& net() { return test_engine_.fake_transport(); }

  // Builds the scene and runs its first frame, which schedules the ticks.
  MainScene& Load(const std::string& scene = "Main") {
    engine().LoadSceneNow(scene);
    engine().RunFrames(1);
    return scene_;
  }
  // Runs frames until the screen has ticked `ticks` more times (the first comes one frame after
  // the first frame, then one a second).
  void Ticks(int ticks) {
    if (ticks <= 0) return;
    // The first tick costs one frame and the rest cost kTickSeconds each. Ticks(5) straight after
    // Load runs one frame and then advances by four tick lengths.
    if (!first_tick_done_) {
      engine().RunFrames(1);
      first_tick_done_ = true;
      --ticks;
    }
    engine().Advance(ticks * ResertSystem::kTickSeconds);
  }

  void Build(engine::Engine& e) {
    // The batch holds back creation until the fields below are filled; without it the screen would
    // be created with no holders to hide.
    engine::Engine::CreationBatch batch(e);
    scene_ = MainScene{};
    MainScene& s = scene_;
    engine::GameObject* canvas = e.CreateObject("Canvas");
    for (const char* name : {"QRLocal", "QROther", "Advert"}) {
      s.holders.push_back(e.CreateObject(name, canvas));  // active in the scene file
    }
    s.advert = s.holders[2]->AddComponent<engine::ui::Image>();
    for (const char* name : {"Time", "Time2", "Time3"}) {
      auto* text = e.CreateObject(name, canvas)->AddComponent<engine::ui::Text>();
      text->text = "--";
      s.counts.push_back(text);
    }
    s.screen = e.CreateObject("ResertSystem", canvas)->AddComponent<ResertSystem>();
    s.screen->objCode = s.holders;
    s.screen->timeText = s.counts[0];
    s.screen->timeText2 = s.counts[1];
    s.screen->timeText3 = s.counts[2];
    s.screen->targetImage = s.advert;
    // A new screen starts its own schedule, so its first tick again comes after a single frame.
    first_tick_done_ = false;
  }

  engine::testing::TestEngine test_engine_;
  MainScene scene_;
  bool first_tick_done_ = false;
};

// --- ticks that do nothing ---

TEST_F(ResertSystemTest, CreationHidesEveryHolder) {
  MainScene& s = Load();
  EXPECT_EQ(s.ShownHolders(), (std::vector<bool>{false, false, false}));
  // The first frame has only scheduled the ticks, so the count still stands at its start.
  EXPECT_EQ(s.screen->Number(), 90);
  EXPECT_TRUE(s.screen->IsInvoking("RunTime"));
}

TEST_F(ResertSystemTest, TicksChangeNothingWithoutThePostSessionStateInMain) {
  struct Case {
    const char* name;
    bool post_session;
    const char* scene;
  } cases[] = {
      {"flag clear", false, "Main"},
      {"another scene", true, "Lobby"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainScene& s = Load(c.scene);
    GameNetwork::isResertSystem = c.post_session;  // after the load: the old screen clears it
    // A running count ends at tick 95, so 100 ticks would also reveal a screen that leaves late.
    Ticks(100);
    EXPECT_EQ(s.screen->Number(), 90);
    EXPECT_EQ(s.Count(), "--");
    EXPECT_EQ(s.ShownHolders(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(engine().ActiveSceneName(), c.scene);
    EXPECT_FALSE(GameNetwork::isFirstLogin);
    EXPECT_TRUE(net().Requests().empty());
  }
}

// --- the count ---

TEST_F(ResertSystemTest, CountShowsThePayHolderOfThePaymentWayThenLeadsOnToBrowse) {
  // The second pass starts from "browse" with the flags the first pass left behind, which is why
  // all of them are set again after the load.
  for (const bool local : {true, false}) {
    SCOPED_TRACE(local ? "local pay" : "other pay");
    MainScene& s = Load();
    GameNetwork::isResertSystem = true;
    GameNetwork::isFirstLogin = false;
    GameNetwork::isLocalPay = local;
    const std::vector<bool> pay_shown{local, !local, false};
    const std::vector<bool> none{false, false, false};

    // The text shows the number before the tick lowers it, so tick n shows 91 - n: tick 1 gives
    // 90, tick 89 gives 2 and tick 90 gives 1.
    Ticks(1);
    EXPECT_EQ(s.Count(), "90");
    EXPECT_EQ(s.ShownHolders(), pay_shown);
    Ticks(88);  // tick 89
    EXPECT_EQ(s.Count(), "2");
    EXPECT_EQ(s.ShownHolders(), pay_shown);
    Ticks(1);  // tick 90 hides the holders at its end
    EXPECT_EQ(s.Count(), "1");
    EXPECT_EQ(s.ShownHolders(), none);
    // The number runs on below zero while the text stays at "0": after tick 91 it is -1, after
    // tick 94 it is -4.
    for (int tick = 91; tick <= 94; ++tick) {
      SCOPED_TRACE(tick);
      Ticks(1);
      EXPECT_EQ(s.Count(), "0");
      EXPECT_EQ(s.ShownHolders(), none);
      EXPECT_EQ(s.screen->Number(), 90 - tick);
    }
    EXPECT_TRUE(GameNetwork::isResertSystem);
    EXPECT_EQ(engine().ActiveSceneName(), "Main");

    s.screen->RunTime();  // the 95th tick, by hand to see the screen before the scene goes
    EXPECT_FALSE(GameNetwork::isResertSystem);
    EXPECT_TRUE(GameNetwork::isFirstLogin);
    EXPECT_EQ(s.screen->Number(), 90);
    EXPECT_EQ(s.ShownHolders(), none);
    // The load is only queued by the tick; the scene changes in the next frame.
    EXPECT_EQ(engine().PendingSceneLoad(), "browse");
    engine().RunFrames(1);
    EXPECT_EQ(engine().ActiveSceneName(), "browse");
  }
}

TEST_F(ResertSystemTest, NinetyFifthTickLoadsBrowseOnItsOwn) {
  // The flag can be set before this load because no earlier screen is there to clear it on its way
  // out.
  GameNetwork::isResertSystem = true;
  Load();
  Ticks(94);
  EXPECT_EQ(engine().ActiveSceneName(), "Main");
  Ticks(1);
  EXPECT_EQ(engine().ActiveSceneName(), "browse");
  EXPECT_FALSE(GameNetwork::isResertSystem);
  EXPECT_TRUE(GameNetwork::isFirstLogin);
}

// --- queue mode ---

TEST_F(ResertSystemTest, QueueModeShowsTheAdvertWhenItArrivesAndFetchesItEveryTick) {
  struct Case {
    const char* name;
    int business;  // 0: none set
    const char* url;
  } cases[] = {
      {"business 7", 7, "http://content.test/ad/adResertSystem7.jpg"},
      {"no business id", 0, kAdvertNoBusiness},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty cache makes the first tick of each case go to the network.
    ImageDownloader::ClearMemoryCache();
    net().ClearLog();
    if (c.business != 0) engine().settings().SetInt("businessid", c.business);
    // The delay keeps the answer away until tick 1 has been checked with the advert holder still
    // hidden.
    net().Respond(c.url, FakeResponse::Ok(PngText()).After(0.5));
    MainScene& s = Load();
    GameNetwork::isResertSystem = true;
    GameNetwork::isShowPaidui = true;

    Ticks(1);
    EXPECT_EQ(s.ShownHolders(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(s.Count(), "90");
    EXPECT_EQ(s.screen->ImageUrl(), c.url);
    ASSERT_EQ(net().Requests().size(), 1u);
    EXPECT_EQ(net().Requests()[0].request.url, c.url);

    // 0.6 s is past the answer at 0.5 s but short of the next tick at 1 s, so it is the arrival
    // that shows the holder, not a tick.
    engine().Advance(0.6);
    EXPECT_EQ(s.ShownHolders(), (std::vector<bool>{false, false, true}));
    ASSERT_NE(s.advert->sprite, nullptr);

    // Later ticks hit the memory copy: shown again within the tick, nothing sent.
    Ticks(3);
    EXPECT_EQ(s.ShownHolders(), (std::vector<bool>{false, false, true}));
    // Four ticks have run by now, one before the wait and three after it: 91 - 4 = 87.
    EXPECT_EQ(s.Count(), "87");
    EXPECT_EQ(net().RequestsTo(c.url).size(), 1u);
    // The settings outlive the scene, so the id is removed before the case that expects none.
    engine().settings().DeleteKey("businessid");
  }
}

TEST_F(ResertSystemTest, QueueModeAdvertThatFailsLeavesItsHolderHiddenAndTheCountGoesOn) {
  GameNetwork::isResertSystem = true;
  GameNetwork::isShowPaidui = true;
  net().Respond(kAdvertNoBusiness, FakeResponse::Status(404));
  MainScene& s = Load();
  Ticks(5);
  EXPECT_EQ(s.ShownHolders(), (std::vector<bool>{false, false, false}));
  // Five ticks have run: 91 - 5 = 86. The failed picture does not hold up the count.
  EXPECT_EQ(s.Count(), "86");
  EXPECT_EQ(s.advert->sprite, nullptr);
  // A failure leaves no memory copy to reuse. The lower bound does not fix how many requests a
  // single tick may make.
  EXPECT_GE(net().RequestsTo(kAdvertNoBusiness).size(), 5u);  // every tick asks again
}

// --- ways out ---

TEST_F(ResertSystemTest, DismissEndsTheScreenAtOnceAndKeepsTheFirstLoginFlag) {
  GameNetwork::isResertSystem = true;
  MainScene& s = Load();
  Ticks(10);
  ASSERT_EQ(s.Count(), "81");

  s.screen->OnClickDisable();
  EXPECT_FALSE(GameNetwork::isResertSystem);
  // This is where dismissing differs from a count that runs out, which sets the flag to true.
  EXPECT_FALSE(GameNetwork::isFirstLogin);
  EXPECT_EQ(s.screen->Number(), 90);
  // The ticks stop at once, so none can run between the click and the scene change.
  EXPECT_FALSE(s.screen->IsInvoking("RunTime"));
  EXPECT_EQ(s.ShownHolders(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(engine().PendingSceneLoad(), "browse");
  engine().RunFrames(1);
  EXPECT_EQ(engine().ActiveSceneName(), "browse");
}

TEST_F(ResertSystemTest, LeavingMainAnyOtherWayClearsTheFlagAndAbortsTheAdvert) {
  GameNetwork::isResertSystem = true;
  GameNetwork::isShowPaidui = true;
  // Five seconds is longer than the two ticks take, so both requests are still open when the scene
  // is left.
  net().Respond(kAdvertNoBusiness, FakeResponse::Ok(PngText()).After(5));
  Load();
  Ticks(2);
  ASSERT_EQ(net().Requests().size(), 2u);

  // LoadScene queues the change and the following frame carries it out, ending the old screen.
  engine().LoadScene("Lobby");
  engine().RunFrames(1);
  EXPECT_FALSE(GameNetwork::isResertSystem);
  for (const auto& sent : net().Requests()) EXPECT_TRUE(sent.cancelled);
  engine().Advance(10);  // the answers' moment passes with nobody left to receive them
  EXPECT_EQ(engine().ActiveSceneName(), "Lobby");
  EXPECT_FALSE(GameNetwork::isResertSystem);
  EXPECT_FALSE(GameNetwork::isFirstLogin);
}

}  // namespace
}  // namespace kiosk
