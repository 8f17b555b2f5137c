/*
 * Runs the catalogue session object on a test engine with canned HTTP answers and a record of the
 * calls made to the host. A catalogue test usually registers its answer first, then adds the
 * component, then moves the clock, because the request goes out by itself about half a second
 * after the first frame. Results show up in two places: the component holds the games, category
 * lists and failure count, while static members of GameNetwork receive the finished catalogue. The
 * static helpers for the business id, the device id and category matching are called directly.
 */
#include "kiosk/GameNetwork.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/testing/fake_transport.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/log_capture.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "kiosk/CrashLogHandler.h"
#include "kiosk/GetMD5.h"
#include "kiosk/testing/catalogue_fixture.h"
#include "kiosk/testing/kiosk_fixture.h"

namespace kiosk {
namespace {

using engine::testing::FakeResponse;
using engine::testing::FakeTransport;
using engine::testing::LogCapture;
using engine::LogType;

constexpr const char* kServer = testing::kTestServer;

class GameNetworkTest : public testing::KioskFixture {
 protected:
  size_t Restarts() const { return host->CallsOf("restartApplication").size(); }

  // GetMacAddress creates and stores the device id when the setting is missing, so calling this
  // before the component exists still gives the URL that is requested later.
  std::string CatalogueUrl() {
    return std::string(kServer) + "api-business/wx/gameinfo?device=" + GameNetwork::GetMacAddress();
  }
  GameNetwork* AddSessionObject() {
    return engine().CreateObject("GameNetwork")->AddComponent<GameNetwork>();
  }
  // The address is given without its device query, so the count covers the first request and its
  // retries alike.
  size_t CatalogueRequests() { return net().RequestsTo(std::string(kServer) + "api-business/wx/gameinfo").size(); }
};

TEST_F(GameNetworkTest, SecondCopyRemovesItsObjectAndStillReleasesSharedState) {
  engine().RegisterScene("A", 0, [](engine::Engine& e) {
    e.CreateObject("GameNetwork")->AddComponent<GameNetwork>();
  });
  engine().RegisterScene("B", 1, [](engine::Engine& e) {
    e.CreateObject("GameNetwork")->AddComponent<GameNetwork>();
    e.CreateObject("other");
  });
  engine().LoadSceneNow("A");
  GameNetwork* first = engine().FindComponent<GameNetwork>();
  engine().RunFrames(1);
  // Fills the shared download state by hand, so that the emptiness checks at the end have
  // something that must have been cleared.
  GameNetwork::_pendingDownloads.push_back("pic.png");
  GameNetwork::_enqueuedFiles.insert("pic.png");
  GameNetwork::_pathCache["pic.png"] = "url";

  engine().LoadScene("B");
  // Leaves time for the requested scene change to happen and for the duplicate's object to be
  // destroyed.
  engine().RunFrames(2);
  EXPECT_EQ(engine().ActiveSceneName(), "B");
  // The first copy outlives scene A and is the one that stays; the copy made by scene B goes.
  EXPECT_EQ(engine().FindComponents<GameNetwork>(), std::vector<GameNetwork*>{first});
  EXPECT_EQ(engine().FindObject("other")->GetComponent<GameNetwork>(), nullptr);
  // The duplicate's destruction released the host handle it never used.
  EXPECT_FALSE(GameNetwork::androidJavaObject);
  EXPECT_TRUE(GameNetwork::_pendingDownloads.empty());
  EXPECT_TRUE(GameNetwork::_enqueuedFiles.empty());
  EXPECT_TRUE(GameNetwork::_pathCache.empty());
}

TEST_F(GameNetworkTest, CreationSetsFrameRateBackgroundAndBusinessId) {
  // Starts from a different rate, so the 30 checked below has to come from creating the component.
  engine().SetTargetFrameRate(60);
  AddSessionObject();
  EXPECT_EQ(engine().Time().target_frame_rate, 30);
  EXPECT_TRUE(engine().App().RunInBackground());
  EXPECT_NE(engine().FindObject("GameNetwork")->GetComponent<CrashHandler>(), nullptr);
  EXPECT_EQ(GameNetwork::CurrentBusinessidForTesting(), -16);
  // Being moved to the kept scene is what lets the object survive later scene loads.
  EXPECT_EQ(engine().FindObject("GameNetwork")->scene(), &engine().KeptScene());
}

TEST_F(GameNetworkTest, BusinessIdReadsTheSettingAndAlwaysSetsThePaySwitches) {
  // With no setting stored, -16 is the fallback id.
  EXPECT_EQ(GameNetwork::GetBusinessid(), -16);
  EXPECT_TRUE(GameNetwork::isShowShop);
  EXPECT_EQ(GameNetwork::CustomerService, 1);
  engine().settings().SetInt("businessid", 12);
  // Clears both switches to show that GetBusinessid turns them on again as a side effect, even
  // when it finds a stored id.
  GameNetwork::isLocalPay = false;
  GameNetwork::ismemberPay = false;
  EXPECT_EQ(GameNetwork::GetBusinessid(), 12);
  // Reading the setting returns 12 but leaves the current id at -16; SetBusinessid is what changes
  // it, to 57 below.
  EXPECT_EQ(GameNetwork::CurrentBusinessidForTesting(), -16);
  EXPECT_TRUE(GameNetwork::isLocalPay);
  EXPECT_TRUE(GameNetwork::ismemberPay);
  GameNetwork::SetBusinessid(57);
  EXPECT_EQ(GameNetwork::CurrentBusinessidForTesting(), 57);
}

// Parts between colons are compared as whole numbers, so "13" matches neither 1 nor 3. Blanks
// around a number and a leading sign are accepted. The scan goes left to right and ends at the
// first part that is not a number: "3:x" finds 3 before the bad part, while "x:3" never reaches
// it. An empty part ("0::5") and a number too large for an int ("99999999999:2") end it in the
// same way, and empty text does not count as 0.
TEST(GameNetworkCheckSplit, CategoryLists) {
  struct Case {
    const char* text;
    int target;
    bool expected;
  } cases[] = {
      {"1:3", 1, true},   {"1:3", 3, true},  {"1:3", 2, false}, {" 3 ", 3, true},
      {"3:x", 3, true},   {"x:3", 3, false}, {"13", 3, false},  {"13", 1, false},
      {"", 0, false},     {"+3", 3, true},   {"-0", 0, true},   {"0::5", 5, false},
      {"99999999999:2", 2, false}, {"2:", 2, true},
  };
  engine::testing::TestEngine e;
  for (const Case& c : cases) {
    EXPECT_EQ(GameNetwork::CheckSplit(c.text, c.target), c.expected)
        << '"' << c.text << "\" for " << c.target;
  }
}

TEST_F(GameNetworkTest, DeviceIdIsMadeOnceAndWrittenBackWhenTheSettingGoes) {
  const auto& info = engine().system_info();
  // The id is the MD5 of three hardware values in this order; as hex text it has 32 characters.
  const std::string expected =
      GetMD5::GetMD51(info.GraphicsDeviceId(), info.DeviceUniqueId(), info.GraphicsVendorId());
  ASSERT_EQ(expected.size(), 32u);
  EXPECT_EQ(GameNetwork::GetMacAddress(), expected);
  EXPECT_EQ(engine().settings().GetString("physicalAddress"), expected);
  EXPECT_EQ(GameNetwork::physicalAddress, expected);

  // A stored value wins over the computed one and is returned without any check of its form.
  engine().settings().SetString("physicalAddress", "stored-as-is");
  EXPECT_EQ(GameNetwork::GetMacAddress(), "stored-as-is");
  EXPECT_EQ(GameNetwork::physicalAddress, expected);  // the cache is left alone

  engine().settings().DeleteKey("physicalAddress");
  EXPECT_EQ(GameNetwork::GetMacAddress(), expected);
  EXPECT_EQ(engine().settings().GetString("physicalAddress"), expected);

  engine::Engine& restarted = test_engine_.Restart();
  EXPECT_EQ(restarted.settings().GetString("physicalAddress"), expected);  // saved to disk
}

TEST_F(GameNetworkTest, CatalogueIsRequestedHalfASecondAfterTheFirstFrameOnTheWire) {
  LogCapture log;
  AddSessionObject();
  engine().RunFrames(1);  // first frame at 1/30 s: the call is due at 0.5 s after it
  // The clock is now at about 0.48 s, just short of the 0.53 s at which the call is due; the next
  // step of 0.1 s passes it.
  engine().Advance(0.45);
  EXPECT_EQ(CatalogueRequests(), 0u);
  engine().Advance(0.1);
  ASSERT_GE(net().Requests().size(), 1u);
  EXPECT_NEAR(net().Requests()[0].sent_at, 1.0 / 30 + 0.5, 0.02);
  const auto& request = net().Requests()[0].request;
  EXPECT_EQ(request.method, engine::HttpMethod::kPost);
  EXPECT_EQ(request.url, CatalogueUrl());
  EXPECT_TRUE(request.body.empty());
  EXPECT_EQ(request.answer_timeout_ms, 5000);
  EXPECT_TRUE(request.use_cache);
  EXPECT_TRUE(log.Contains(LogType::kInfo, "serverUrl = " + CatalogueUrl()));
  // The waits between tries add up to 15 s (1 + 2 + 4 + 8), so 30 s would leave room for a sixth
  // request if one were made.
  engine().Advance(30);
  EXPECT_EQ(CatalogueRequests(), 5u);  // the default answer is a connection error
}

TEST_F(GameNetworkTest, FortyFiveGamesAreBuiltTwentyPerFrameAndPublishedAfterTheLastBatch) {
  auto catalogue = testing::CatalogueJson(45);
  // The first game's videopath also supplies the queue message; the outer blanks are there to show
  // that they are trimmed.
  catalogue[0]["videopath"] = "  Queue: time min, number ahead  ";
  net().Respond(CatalogueUrl(), FakeResponse::Ok(catalogue.dump()));
  GameNetwork* network = AddSessionObject();

  // Run until the answer has been handled: the first batch is built in that same frame.
  while (network->AllGames().empty()) engine().RunFrames(1);
  // The batches are 20, 20 and 5 games, and publishing takes one more frame, so the shared map
  // stays empty until the fourth step.
  EXPECT_EQ(network->AllGames().size(), 20u);
  EXPECT_TRUE(GameNetwork::myCustomGameTypeList.empty());
  // The media queue started with the first batch: the first picture is on its way.
  EXPECT_EQ(net().RequestsTo("https://content.test/ad/androidGameForImage/pic0.png").size(), 1u);
  EXPECT_EQ(GameNetwork::deviceid, "1001");
  EXPECT_EQ(GameNetwork::tel, "400-800-1234");
  EXPECT_TRUE(GameNetwork::isShowPaidui);
  EXPECT_EQ(GameNetwork::QueueMessageTemplate(), "Queue: time min, number ahead");

  engine().RunFrames(1);
  EXPECT_EQ(network->AllGames().size(), 40u);
  engine().RunFrames(1);
  EXPECT_EQ(network->AllGames().size(), 45u);
  EXPECT_TRUE(GameNetwork::myCustomGameTypeList.empty());
  engine().RunFrames(1);
  // Keys 0 to 12 are all present after publishing, including categories without games.
  ASSERT_EQ(GameNetwork::myCustomGameTypeList.size(), 13u);
  size_t in_categories = 0;
  for (int key = 0; key < 13; ++key) {
    // The map shares the category lists of the session object.
    EXPECT_EQ(GameNetwork::myCustomGameTypeList[key], network->CategoryLists()[key]);
    in_categories += GameNetwork::myCustomGameTypeList[key]->size();
  }
  // One entry for each game here; a game naming two categories, such as "1:3", would be counted
  // twice.
  EXPECT_EQ(in_categories, 45u);
  EXPECT_EQ(network->AllGames()[44].name, "Game 44");
  EXPECT_EQ(network->AllGames()[44].startType, "1");
  // Lookup is by game id, not by position: the game at position 44 has the id "1044". An unknown
  // id gives null.
  EXPECT_EQ(network->GetGameTypeList("1044")->smallpic, "pic44.png");
  EXPECT_EQ(network->GetGameTypeList("nope"), nullptr);
  EXPECT_EQ(network->CatalogueFailures(), 0);
}

TEST_F(GameNetworkTest, CategoryListsHaveRoomForAllTheirGamesFromTheFirstBatchOn) {
  // A list that grows while the build runs moves every game it holds within one frame.
  auto catalogue = testing::CatalogueJson(45);
  // Puts all 45 games into category 5, the case in which a list without reserved room would have
  // to grow between batches.
  for (auto& game : catalogue) game["doubles"] = "5";
  net().Respond(CatalogueUrl(), FakeResponse::Ok(catalogue.dump()));
  GameNetwork* network = AddSessionObject();
  while (network->AllGames().empty()) engine().RunFrames(1);
  const GameList& list = *network->CategoryLists()[5];
  ASSERT_EQ(list.size(), 20u);
  // The address is taken at 20 games and compared at 45. It stays the same only if the room was
  // reserved up front, which also keeps pointers to the first games valid during the build.
  const GameTypeList* storage = list.data();
  engine().RunFrames(3);
  ASSERT_EQ(list.size(), 45u);
  EXPECT_EQ(list.data(), storage);
}

// The second game repeats the first one's id and is dropped, so three entries give two games. The
// first game lands in categories 1 and 3, and the third, with empty doubles, is kept in the full
// list but in no category, not even 0.
TEST_F(GameNetworkTest, DuplicateIdsKeepTheFirstGameAndDoublesPickCategories) {
  auto catalogue = testing::CatalogueJson(3);
  catalogue[0]["doubles"] = "1:3";
  catalogue[1]["id"] = catalogue[0]["id"];
  catalogue[1]["name"] = "Impostor";
  catalogue[2]["doubles"] = "";
  net().Respond(CatalogueUrl(), FakeResponse::Ok(catalogue.dump()));
  GameNetwork* network = AddSessionObject();
  engine().Advance(1);
  ASSERT_EQ(network->AllGames().size(), 2u);
  EXPECT_EQ(network->AllGames()[0].name, "Game 0");
  EXPECT_EQ(GameNetwork::myCustomGameTypeList[1]->size(), 1u);
  EXPECT_EQ(GameNetwork::myCustomGameTypeList[3]->size(), 1u);
  for (int key : {0, 2, 4, 12}) EXPECT_TRUE(GameNetwork::myCustomGameTypeList[key]->empty());
}

TEST_F(GameNetworkTest, FourFailuresAreRetriedAfterGrowingWaitsAndTheFifthAsksForARestart) {
  net().Respond(CatalogueUrl(), FakeResponse::Status(500, "<html>oops</html>"));
  GameNetwork* network = AddSessionObject();
  // The five requests fall at about 0.53, 1.53, 3.53, 7.53 and 15.53 s, so 16 s covers the last of
  // them.
  engine().Advance(16);
  const auto sent = net().RequestsTo(std::string(kServer) + "api-business/wx/gameinfo");
  ASSERT_EQ(sent.size(), 5u);
  for (size_t i = 1; i < sent.size(); ++i) {
    // Each failed answer is followed by a new request 1 s, 2 s, 4 s and 8 s later.
    EXPECT_NEAR(sent[i].sent_at - sent[i - 1].sent_at, double(1 << (i - 1)), 0.1) << i;
  }
  // The fifth failure asks the host for a restart instead of planning another wait.
  EXPECT_EQ(Restarts(), 1u);
  EXPECT_EQ(network->CatalogueFailures(), 5);
  engine().Advance(60);  // the host did not restart: the run goes on without a catalogue
  EXPECT_EQ(CatalogueRequests(), 5u);
  EXPECT_EQ(Restarts(), 1u);
  EXPECT_TRUE(GameNetwork::myCustomGameTypeList.empty());
}

TEST_F(GameNetworkTest, OfflineStartWaitsForTheNetworkWithoutCounting) {
  engine().reachability().SetOverride(engine::ReachabilityOverride::kUnreachable);
  net().Respond(CatalogueUrl(), FakeResponse::Ok(testing::CatalogueJson(2).dump()));
  GameNetwork* network = AddSessionObject();
  engine().Advance(12);
  EXPECT_EQ(CatalogueRequests(), 0u);
  // Waiting for the network does not use up any of the five tries.
  EXPECT_EQ(network->CatalogueFailures(), 0);
  engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
  engine().Advance(3);  // checks at 0.53, 5.53, 10.53, 15.53 s
  EXPECT_EQ(CatalogueRequests(), 0u);
  // Moves the clock from 15 s to 16 s, past the check at 15.53 s that finds the network and sends
  // the request.
  engine().Advance(1);
  EXPECT_EQ(CatalogueRequests(), 1u);
  engine().Advance(1);
  EXPECT_EQ(GameNetwork::myCustomGameTypeList.size(), 13u);
}

TEST_F(GameNetworkTest, MissingKeyOfTheFirstElementIsAnErrorAfterBuildingStarted) {
  LogCapture log;
  auto broken = testing::CatalogueJson(2);
  broken[0].erase("tel");
  // The broken answer is served once and the good one afterwards, so the retry succeeds.
  net().RespondOnce(CatalogueUrl(), FakeResponse::Ok(broken.dump()));
  net().Respond(CatalogueUrl(), FakeResponse::Ok(testing::CatalogueJson(2).dump()));
  GameNetwork* network = AddSessionObject();
  // Covers the request at 0.53 s, the retry one second later and the build of both games.
  engine().Advance(2);
  EXPECT_TRUE(log.Contains(LogType::kError, "ProcessGameInfo error: "));
  EXPECT_EQ(network->CatalogueFailures(), 1);
  EXPECT_EQ(CatalogueRequests(), 2u);
  EXPECT_GE(net().RequestsTo("https://content.test/ad/androidGameForImage/").size(), 1u);
  // Two games, not four: the failed attempt leaves no extra entries beside those of the retry.
  EXPECT_EQ(network->AllGames().size(), 2u);
  EXPECT_EQ(GameNetwork::tel, "400-800-1234");
}

TEST_F(GameNetworkTest, AGameWithANullKeyStopsTheBuildAndNothingIsPublished) {
  LogCapture log;
  auto catalogue = testing::CatalogueJson(30);
  // Position 25 lies in the second batch: 20 games come from the first and 5 more are added before
  // the null stops the build, which leaves 25.
  catalogue[25]["resolution"] = nullptr;
  net().Respond(CatalogueUrl(), FakeResponse::Ok(catalogue.dump()));
  GameNetwork* network = AddSessionObject();
  engine().Advance(2);
  EXPECT_EQ(network->AllGames().size(), 25u);
  EXPECT_TRUE(GameNetwork::myCustomGameTypeList.empty());
  EXPECT_TRUE(log.Contains(LogType::kException, "resolution"));
  // An error in a later game is logged as an exception and not counted as a catalogue failure,
  // unlike a missing key in the first element.
  EXPECT_EQ(network->CatalogueFailures(), 0);
}

TEST_F(GameNetworkTest, ACatalogueThatIsNotAnArrayIsLoggedAsMalformed) {
  LogCapture log;
  // Valid JSON, but with an object at the top where an array is expected.
  net().RespondOnce(CatalogueUrl(), FakeResponse::Ok("{\"list\":[{\"id\":\"1\"}]}"));
  GameNetwork* network = AddSessionObject();
  // Long enough for the request at 0.53 s and its answer, too short for the retry a second later,
  // so the count is exactly 1.
  engine().Advance(0.7);
  EXPECT_EQ(network->CatalogueFailures(), 1);
  EXPECT_TRUE(log.Contains(LogType::kError, "ProcessGameInfo error: "));
}

// Malformed answers: each one counts as a failure and publishes nothing; none crashes.
TEST_F(GameNetworkTest, MalformedCatalogueAnswersAreFailuresNotCrashes) {
  // Brackets nested 100,000 deep would exhaust the stack of a parser that recurses without a
  // limit.
  const std::string deep = std::string(100000, '[') + "{}" + std::string(100000, ']');
  std::string huge = "[";
  for (int i = 0; i < 200000; ++i) huge += "{},";
  huge += "{}]";
  const std::string cases[] = {
      "",
      "   \n",
      "[]",
      "[{\"id\":1}",                              // truncated
      "[{\"id\":1},{\"id\":",                     // truncated inside an element
      "{\"a\":[{}]}",                             // an object, not an array
      "[{}] garbage }]",                          // trailing garbage
      "[{\"id\":null}]",                          // a null where a value is read
      "[{\"id\":[1,2]}, 5, \"x\", true, null]",   // wrong types
      deep,                                       // deep nesting
      "[{\"id\":" + deep + "}]",                     // deep nesting read as a value
      "[{\"videopath\":" + deep + "}]",              // ... in the first element's keys
      huge,                                       // a huge array of empty objects
      "\xff\xfe[{\"id\":\"\xc3\x28\"}]",          // not UTF-8
      "[{\"name\":\"" + std::string(33 << 20, 'x') + "\"}]",  // over the 32 MiB bound
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The answer is served once, so each case gets its own text and leaves nothing behind for the
    // next.
    net().RespondOnce(CatalogueUrl(), FakeResponse::Ok(cases[i]));
    GameNetwork* network = AddSessionObject();
    engine().Advance(0.7);
    EXPECT_GE(network->CatalogueFailures(), 1) << "case " << i;
    EXPECT_TRUE(GameNetwork::myCustomGameTypeList.empty()) << "case " << i;
    // The object has to go before the next case, or the new session object would count as a
    // duplicate and remove itself. The extra frame lets the destruction take effect.
    engine().Destroy(network->GetGameObject());
    engine().RunFrames(1);
  }
}

}  // namespace
}  // namespace kiosk
