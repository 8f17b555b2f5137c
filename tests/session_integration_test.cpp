// The road of one paid session, the kiosk against the simulated backend over loopback HTTP.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/media/audio.h"
#include "kiosk/GameNetwork.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using testing::KioskHarness;

bool Played(const std::string& clip) {
  const auto plays = engine::AudioJournal::Entries();
  return std::any_of(plays.begin(), plays.end(),
                     [&](const engine::AudioPlay& p) { return p.clip == clip; });
}

TEST(SessionOverLoopback, PaidSessionFromPaymentToTheEndOfTime) {
  KioskHarness k;
  engine::AudioJournal::Clear();
  k.sim.GenerateCatalogue({.games = 6, .device_number = "3003"});
  k.StartKiosk();
  ASSERT_TRUE(k.RunUntil([&] { return k.engine().ActiveSceneName() == "Main"; }))
      << "the first no-session answer in Welcome leads to Main";
  ASSERT_TRUE(k.RunUntil([&] { return k.sim.Log().CountFor("/api-business/wx/gameuserinfo") > 1; }));

  const std::string device = GameNetwork::GetMacAddress();
  k.sim.State().StartSessionFor(device, 200);
  ASSERT_TRUE(k.RunUntil([&] { return k.engine().ActiveSceneName() == "Game"; }));
  // Notice 0 went out before the scene changed, with the simulator's default player, whose
  // name carries "&#" that must reach the backend encoded, not as a query of its own.
  ASSERT_TRUE(k.RunUntil([&] { return k.sim.Log().CountFor("/api-business/wx/sendTemplate") >= 2; }));
  bool named = false;
  for (const auto& r : k.sim.Log().EntriesFor("/api-business/wx/sendTemplate")) {
    if (r.Query("type") != "0") continue;
    named = true;
    EXPECT_EQ(r.Query("name"), "玩家&#1");
    EXPECT_NE(r.raw_query.find("&name=%E7%8E%A9%E5%AE%B6%26%231&"), std::string::npos) << r.raw_query;
  }
  EXPECT_TRUE(named) << "no notice 0";

  // The player confirms a game: it starts through the host and the start is reported.
  auto* network = k.engine().FindComponent<GameNetwork>();
  ASSERT_NE(network, nullptr);
  const GameTypeList game = network->AllGames().front();
  network->RunApp(game.path, game.index);
  ASSERT_EQ(k.host->Count("StartOtherActivityMethod"), 1u);
  const auto arguments = k.host->CallsOf("StartOtherActivityMethod")[0].arguments;
  ASSERT_EQ(arguments.size(), 11u);
  EXPECT_EQ(arguments[1], game.tenantId);
  EXPECT_EQ(arguments[4].substr(0, 5), "3003_");
  EXPECT_EQ(arguments[7], device);
  ASSERT_TRUE(k.RunUntil(
      [&] { return k.sim.Log().CountFor("/api-business/wx/updategameinfohandle") == 1; }));
  const auto report = k.sim.Log().EntriesFor("/api-business/wx/updategameinfohandle")[0];
  EXPECT_EQ(report.QueryKeys(), (std::vector<std::string>{"deviceid", "name", "openid"}));
  EXPECT_EQ(report.Query("deviceid"), device);

  // The warnings as the end approaches: three minutes (with notice 3), then one minute.
  ASSERT_TRUE(k.RunUntil([&] { return Played("gameover1"); }, std::chrono::seconds(30)));
  EXPECT_FALSE(Played("gameover0"));
  // The notice goes out with the sound; its request may still be on the wire.
  EXPECT_TRUE(k.RunUntil([&] {
    for (const auto& r : k.sim.Log().EntriesFor("/api-business/wx/sendTemplate")) {
      if (r.Query("type") == "3" && r.Query("device") == "3003") return true;
    }
    return false;
  }));
  ASSERT_TRUE(k.RunUntil([&] { return Played("gameover0"); }, std::chrono::seconds(60)));

  // The backend ends the session: the session view ends and the kiosk goes to Main.
  k.sim.State().EndSession(device);
  ASSERT_TRUE(k.RunUntil([&] { return k.engine().ActiveSceneName() == "Main"; }));
  EXPECT_TRUE(GameNetwork::isResertSystem);
}

}  // namespace
}  // namespace kiosk
