#include "sim/simulator.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "sim/fixtures.h"

namespace sim {
namespace {

constexpr char kDevice[] = "0123456789abcdef0123456789abcdef";

class SimulatorTest : public ::testing::Test {
 protected:
  // The port is known only after Start(), so the client is made last. The catalogue is generated
  // before that, which means the base URL inside its video links has to be filled in later;
  // CatalogueCoversAllCategories checks the result. A failed ASSERT here keeps the test body from
  // running with a null client_.
  void SetUp() override {
    simulator_.SetUpClock();
    simulator_.sim.GenerateCatalogue({.games = 20});
    ASSERT_TRUE(simulator_.sim.Start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", simulator_.sim.Port());
    client_->set_read_timeout(5, 0);
  }

  // Takes the part after the backend prefix, already percent-encoded, and posts it with an empty
  // body. The Result is empty when the connection fails, so tests that expect a cut connection
  // check it before using "->".
  httplib::Result PostBackend(const std::string& path_and_query) {
    return client_->Post(("/api-business/wx/" + path_and_query).c_str(), "", "text/plain");
  }

  // The clock lambda captures this, so the harness must stay where it is once SetUpClock() has
  // run. now is a plain variable without a lock; change it between requests, not during one.
  struct Harness {
    Simulator sim;
    int64_t now = 1'700'000'000;
    void SetUpClock() {
      sim.State().SetClock([this] { return now; });
    }
  } simulator_;
  // Declared after simulator_, so it is destroyed first and its connection is closed before the
  // simulator stops.
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(SimulatorTest, BaseUrlNamesThePort) {
  EXPECT_EQ(simulator_.sim.BaseUrl(),
            "http://127.0.0.1:" + std::to_string(simulator_.sim.Port()) + "/");
}

// The log must keep both forms of a query: the raw one shows what the client really sent, the
// decoded one what it meant. The "%26" in appid must not split the item, so five keys come out and
// name stays at index 2.
TEST_F(SimulatorTest, LogKeepsTheWireForm) {
  auto res = PostBackend("sendTemplate?appid=o%26id&device=d1&name=a%23b%20c&time=1%E5%88%86&type=3");
  ASSERT_TRUE(res);
  auto entries = simulator_.sim.Log().EntriesFor("/api-business/wx/sendTemplate");
  ASSERT_EQ(entries.size(), 1u);
  const auto& e = entries[0];
  EXPECT_EQ(e.method, "POST");
  EXPECT_EQ(e.target,
            "/api-business/wx/sendTemplate?appid=o%26id&device=d1&name=a%23b%20c&time=1%E5%88%86&type=3");
  EXPECT_EQ(e.QueryKeys(), (std::vector<std::string>{"appid", "device", "name", "time", "type"}));
  EXPECT_EQ(e.query[2].raw_value, "a%23b%20c");
  EXPECT_EQ(e.Query("name"), "a#b c");
  EXPECT_EQ(e.Query("time"), "1分");
  EXPECT_EQ(e.body, "");
  EXPECT_EQ(e.status, 200);
}

// The query travels inside path here, yet the log must count the request under the path alone.
TEST_F(SimulatorTest, PostWithoutContentLengthIsAnswered) {
  httplib::Request req;
  req.method = "POST";
  req.path = std::string("/api-business/wx/Querypaidui?device=") + kDevice;
  auto res = client_->send(req);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(simulator_.sim.Log().CountFor("/api-business/wx/Querypaidui"), 1u);
}

TEST_F(SimulatorTest, CatalogueCoversAllCategories) {
  auto res = PostBackend(std::string("gameinfo?device=") + kDevice);
  ASSERT_TRUE(res);
  auto games = nlohmann::json::parse(res->body);
  ASSERT_EQ(games.size(), 20u);
  std::set<int> categories;
  for (const auto& game : games) {
    for (const char* key : {"id", "path", "gamevideo", "name", "bigpic", "doubles", "smallpic",
                            "tenantId", "tenantSecret", "gameId", "cloudChannel", "initialRes",
                            "resolution", "starttype", "smallgamevideo"}) {
      EXPECT_TRUE(game.contains(key)) << key;
    }
    std::string doubles = game["doubles"];
    // Walks the colon-separated category numbers. For "0:5" it reads 0 up to the colon at 1, goes
    // on at 2, takes the end (3) as the next colon, reads 5 and leaves with at = 4. An empty part
    // makes std::stoi throw, which fails the test.
    for (size_t at = 0; at <= doubles.size();) {
      size_t colon = doubles.find(':', at);
      if (colon == std::string::npos) colon = doubles.size();
      categories.insert(std::stoi(doubles.substr(at, colon - at)));
      at = colon + 1;
    }
  }
  // Thirteen distinct numbers with 12 as the largest are exactly 0 to 12, as long as none is
  // negative.
  EXPECT_EQ(categories.size(), 13u);
  EXPECT_EQ(*categories.rbegin(), 12);
  for (const char* key : {"videopath", "deviceId", "tel", "appid", "process"}) {
    EXPECT_TRUE(games[0].contains(key)) << key;
  }
  // Pictures and videos named by the catalogue are served by the simulator.
  std::string base = simulator_.sim.BaseUrl();
  std::string video = games[3]["smallgamevideo"];
  // rfind with position 0 is a prefix test. It must hold before the substr below, which cuts the
  // base off; the base ends in "/", so the slash is put back for the request path.
  ASSERT_EQ(video.rfind(base, 0), 0u);
  auto got = client_->Get(("/" + video.substr(base.size())).c_str());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body, std::string(TinyMp4()));
  // The catalogue gives a bare file name for smallpic, unlike the full URL of the video, so the
  // directory is added here.
  auto pic = client_->Get(("/ad/androidGameForImage/" + std::string(games[3]["smallpic"])).c_str());
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->body, std::string(PicturePng()));
}

TEST_F(SimulatorTest, PollBeforeDuringAndAfterSession) {
  std::string poll = std::string("gameuserinfo?device=") + kDevice;
  auto none = nlohmann::json::parse(PostBackend(poll)->body);
  EXPECT_NE(none["code"], 0);

  simulator_.sim.State().StartSessionFor(kDevice, 600);
  auto running = nlohmann::json::parse(PostBackend(poll)->body);
  EXPECT_EQ(running["code"], 0);
  const auto& result = running["result"];
  // The fake clock's 1'700'000'000 plus the 600 seconds of the session.
  EXPECT_EQ(result["endTime"], 1'700'000'600);
  // A JSON string, not a boolean; comparing with false would fail.
  EXPECT_EQ(result["isKill"], "false");
  for (const char* key : {"begintime", "headimgurl", "nickname", "openid", "id"}) {
    EXPECT_TRUE(result.contains(key)) << key;
  }

  // Brings the clock exactly to endTime. The session already counts as over at that second, so the
  // end is exclusive.
  simulator_.now += 600;
  EXPECT_NE(nlohmann::json::parse(PostBackend(poll)->body)["code"], 0);
}

// The stop flag shows up in polls until setkill clears it. Clearing it leaves the session running,
// as the second poll still has a result; it takes cancellation to end the session.
TEST_F(SimulatorTest, RemoteStopUntilAcknowledged) {
  std::string poll = std::string("gameuserinfo?device=") + kDevice;
  simulator_.sim.State().StartSessionFor(kDevice, 600);
  simulator_.sim.State().SetRemoteStop(kDevice, true);
  EXPECT_EQ(nlohmann::json::parse(PostBackend(poll)->body)["result"]["isKill"], "true");
  PostBackend(std::string("setkill?device=") + kDevice + "&isKill=false");
  EXPECT_EQ(nlohmann::json::parse(PostBackend(poll)->body)["result"]["isKill"], "false");
  PostBackend(std::string("cancellation?device=") + kDevice + "&openid=x");
  EXPECT_NE(nlohmann::json::parse(PostBackend(poll)->body)["code"], 0);
}

// The answer is the bare text "0" or "1", and queue mode is off until it is switched on.
TEST_F(SimulatorTest, QueueAnswers) {
  std::string path = std::string("Querypaidui?device=") + kDevice;
  EXPECT_EQ(PostBackend(path)->body, "0");
  simulator_.sim.State().SetQueueMode(true);
  EXPECT_EQ(PostBackend(path)->body, "1");
}

// The device id arrives in meno and the business id in id. Exactly one device also shows that
// generating the catalogue registers none.
TEST_F(SimulatorTest, RegistrationAddsDevice) {
  PostBackend(std::string("updatedeviceinfo?id=12&area=12&meno=") + kDevice);
  auto devices = simulator_.sim.State().Devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].device_id, kDevice);
  EXPECT_EQ(devices[0].business_id, "12");
}

TEST_F(SimulatorTest, ContentFiles) {
  simulator_.sim.State().SetVersion(12, "7");
  simulator_.sim.State().SetProvisioningCode("福利", "12");
  EXPECT_EQ(client_->Get("/versionBusiness12.html")->body, "7");
  EXPECT_EQ(client_->Get("/LoadBusiness_%E7%A6%8F%E5%88%A9.html")->body, "12");
  EXPECT_EQ(client_->Get("/LoadBusiness_nope.html")->status, 404);
  EXPECT_EQ(client_->Get(std::string("/LoadBusiness_") + sim::kDefaultBusinessCode + ".html")->body,
            std::to_string(sim::kDefaultBusinessId));
  auto apk = client_->Get("/launcher-12-release.apk");
  EXPECT_EQ(apk->body.size(), simulator_.sim.State().UpdatePackageSize());
  auto menu = nlohmann::json::parse(PostBackend("QueryUIGameinfo?Businessid=12")->body);
  ASSERT_EQ(menu.size(), 8u);
  EXPECT_EQ(menu[0]["businessid"], 12);
  auto playlist = nlohmann::json::parse(PostBackend("queryvideo?deviceid=x")->body);
  ASSERT_FALSE(playlist.empty());
  EXPECT_TRUE(playlist[0].contains("adpath"));
  EXPECT_TRUE(playlist[0].contains("videopath"));
}

TEST_F(SimulatorTest, SetTopBoxFilesWithFaults) {
  simulator_.sim.State().SetTvboxVersion("9");
  EXPECT_EQ(client_->Get("/tvbox.html")->body, "9");
  auto apk = client_->Get("/tvbox--2-release.apk");
  ASSERT_EQ(apk->body.size(), simulator_.sim.State().UpdatePackageSize());
  EXPECT_EQ(apk->body.substr(0, 4), std::string("PK\x03\x04", 4));  // a ZIP archive's start
  // Offset 2 is the third byte of the package, so the answer begins with the second half of the
  // signature checked above.
  auto tail = client_->Get("/tvbox--2-release.apk", {{"Range", "bytes=2-5"}});
  EXPECT_EQ(tail->body.substr(0, 2), std::string("\x03\x04", 2));
  simulator_.sim.State().SetLauncherPackage("com.kiosk.launcher");
  auto menu = nlohmann::json::parse(PostBackend("QueryUIGameinfo?Businessid=-2")->body);
  EXPECT_EQ(menu[0]["packageName"], "com.kiosk.launcher");
  EXPECT_EQ(menu[0]["businessid"], -2);

  // Faults are keyed by the path without its query, so this one hits whatever Businessid is asked
  // for. The count of 1 lets a single request use it up.
  simulator_.sim.Faults().Add("/api-business/wx/QueryUIGameinfo", sim::Fault::Blank(" "), 1);
  simulator_.sim.Faults().Add("/tvbox.html", sim::Fault::Status(404), 1);
  simulator_.sim.Faults().Add("/tvbox--2-release.apk", sim::Fault::DropAfter(100), 1);
  EXPECT_EQ(PostBackend("QueryUIGameinfo?Businessid=-2")->body, " ");
  EXPECT_EQ(client_->Get("/tvbox.html")->status, 404);
  EXPECT_FALSE(client_->Get("/tvbox--2-release.apk"));  // cut off mid-body
  EXPECT_EQ(client_->Get("/tvbox.html")->body, "9");  // the faults were used up
}

class MediaTest : public SimulatorTest {
 protected:
  // Two blocks of 5,242,880 bytes and a shorter rest of 1,514,240, so the range tests can ask for
  // a middle block and an open tail.
  static constexpr uint64_t kSize = 12'000'000;
  void SetUp() override {
    SimulatorTest::SetUp();
    // The 7 must match the first argument of GeneratedBytes() in the tests below, or the bodies
    // will not compare equal. The timestamp is the one HeadGivesLengthAndLastModified expects as a
    // date.
    simulator_.sim.Media().AddGenerated("/media/big.mp4", kSize, 7, {.last_modified = 784111777});
  }
};

TEST_F(MediaTest, HeadGivesLengthAndLastModified) {
  auto res = client_->Head("/media/big.mp4");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Length"), "12000000");
  EXPECT_EQ(res->get_header_value("Last-Modified"), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_TRUE(res->body.empty());
}

TEST_F(MediaTest, RangeGives206) {
  // Both ends of a range are inclusive: 10485759 - 5242880 + 1 = 5242880 bytes.
  auto res = client_->Get("/media/big.mp4", {{"Range", "bytes=5242880-10485759"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 206);
  EXPECT_EQ(res->get_header_value("Content-Range"), "bytes 5242880-10485759/12000000");
  EXPECT_EQ(res->body, GeneratedBytes(7, 5242880, 5242880));
  auto tail = client_->Get("/media/big.mp4", {{"Range", "bytes=10485760-"}});
  EXPECT_EQ(tail->get_header_value("Content-Range"), "bytes 10485760-11999999/12000000");
  EXPECT_EQ(tail->body.size(), 12'000'000u - 10'485'760u);
}

TEST_F(MediaTest, UnsatisfiableGives416) {
  // Valid offsets end at 11999999, so a start equal to the size is the first that cannot be
  // served.
  auto res = client_->Get("/media/big.mp4", {{"Range", "bytes=12000000-"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 416);
  EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */12000000");
}

TEST_F(MediaTest, IgnoreRangeGivesWholeBody) {
  simulator_.sim.Media().SetIgnoreRange("/media/big.mp4", true);
  auto res = client_->Get("/media/big.mp4", {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body.size(), kSize);
}

TEST_F(MediaTest, DropAfterCutsTheBody) {
  simulator_.sim.Faults().Add("/media/big.mp4", Fault::DropAfter(1000), 1);
  std::string received;
  // A cut transfer leaves the Result empty, so the receiver collects what arrived before the cut.
  auto res = client_->Get("/media/big.mp4", {{"Range", "bytes=0-5242879"}},
                          [&](const char* data, size_t n) {
                            received.append(data, n);
                            return true;
                          });
  EXPECT_FALSE(res);
  EXPECT_EQ(received, GeneratedBytes(7, 0, 1000));
  // The fault is used up, and the same client can fetch again after the broken connection.
  EXPECT_EQ(client_->Get("/media/big.mp4", {{"Range", "bytes=0-9"}})->status, 206);
}

TEST_F(SimulatorTest, DropClosesWithoutResponse) {
  simulator_.sim.Faults().Add("/api-business/wx/gameinfo", Fault::Drop(), 1);
  auto dropped = PostBackend("gameinfo?device=x");
  EXPECT_FALSE(dropped);
  EXPECT_TRUE(PostBackend("gameinfo?device=x"));
  auto entries = simulator_.sim.Log().EntriesFor("/api-business/wx/gameinfo");
  ASSERT_EQ(entries.size(), 2u);
  // A request closed without an answer is still logged, with -1 in place of an HTTP status.
  EXPECT_EQ(entries[0].status, -1);
}

TEST_F(SimulatorTest, StatusBlankGarbageFaults) {
  auto& faults = simulator_.sim.Faults();
  const std::string path = "/api-business/wx/gameuserinfo";
  // Both faults are taken by the first request although only one can show. The blank one is then
  // gone, which is why another is added for the next poll.
  faults.Add(path, Fault::Status(503), 1);
  faults.Add(path, Fault::Blank(), 1);
  auto first = PostBackend("gameuserinfo?device=x");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 503);  // the status fault wins over the blank one taken with it
  faults.Add(path, Fault::Blank(" \r\n"), 1);
  EXPECT_EQ(PostBackend("gameuserinfo?device=x")->body, " \r\n");
  faults.Add(path, Fault::Garbage(), 1);
  auto garbage = PostBackend("gameuserinfo?device=x")->body;
  // With exceptions turned off, parse() reports bad JSON as a discarded value.
  EXPECT_TRUE(nlohmann::json::parse(garbage, nullptr, false).is_discarded());
  EXPECT_EQ(nlohmann::json::parse(PostBackend("gameuserinfo?device=x")->body)["code"], 1);
}

TEST_F(SimulatorTest, DelayHoldsTheAnswer) {
  simulator_.sim.Faults().Add("/api-business/wx/Querypaidui", Fault::Delay(300), 1);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PostBackend("Querypaidui?device=x"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(SimulatorTest, StopEndsPendingDelayAndIsIdempotent) {
  // No count is given, and the delay is far longer than the 10 seconds allowed below, so only an
  // interrupted delay can pass.
  simulator_.sim.Faults().Add("/api-business/wx/gameinfo", Fault::Delay(60'000));
  std::thread caller([&] { client_->Post("/api-business/wx/gameinfo?device=x", "", "text/plain"); });
  // The request is logged before its delay ends, so waiting for the entry makes sure Stop() meets
  // a handler that is still held.
  ASSERT_TRUE(simulator_.sim.Log().WaitForCount("/api-business/wx/gameinfo", 1,
                                                std::chrono::seconds(5)));
  auto start = std::chrono::steady_clock::now();
  simulator_.sim.Stop();
  simulator_.sim.Stop();
  caller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(simulator_.sim.Running());
}

TEST_F(SimulatorTest, ControlInterfaceStartsSession) {
  auto res = client_->Get((std::string("/_sim/session/start?device=") + kDevice + "&seconds=90").c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  ASSERT_TRUE(simulator_.sim.State().SessionOf(kDevice));
  // The control interface uses the same fake clock: 1'700'000'000 + 90.
  EXPECT_EQ(simulator_.sim.State().SessionOf(kDevice)->end_time, 1'700'000'090);
  EXPECT_EQ(simulator_.sim.Log().Size(), 0u);  // control requests are not logged
}

TEST_F(SimulatorTest, OddRequestsDoNotCrash) {
  // Mixes a bad escape, empty parts, an item that is just "=" and a key without "=".
  EXPECT_EQ(PostBackend("nosuch?x=%zz&&=&y")->status, 404);
  EXPECT_EQ(client_->Get("/%ff%fe/..%2f..")->status, 404);
  EXPECT_EQ(client_->Post("/media/head.png", "", "text/plain")->status, 405);
  // Any answer will do here; it shows that the server still responds after the odd requests.
  EXPECT_TRUE(client_->Get("/_sim/log"));
}

}  // namespace
}  // namespace sim
