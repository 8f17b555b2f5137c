// Five minutes of virtual time against a simulator that misbehaves on every side: connections
// reset under the poll, empty playlists, notices that never get an answer, videos whose
// bodies stop short of the length they announce. The kiosk must not crash, the poll must go
// on, every other request kind must keep to its retry waits, and memory and the crash log must
// stay bounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kiosk/GameNetwork.h"
#include "kiosk/ImageDownloader.h"
#include "sim/scenario.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using testing::KioskHarness;

constexpr const char* kPoll = "/api-business/wx/gameuserinfo";
constexpr const char* kNotice = "/api-business/wx/sendTemplate";
constexpr const char* kPlaylist = "/api-business/wx/queryvideo";
constexpr const char* kCatalogue = "/api-business/wx/gameinfo";

TEST(HostileNetwork, FiveMinutesOfFaultsBreakNothingAndStartNoStorm) {
  KioskHarness k;
  constexpr int kGames = 30;
  k.sim.GenerateCatalogue({.games = kGames, .device_number = "4004"});
  sim::FaultTable& faults = k.sim.Faults();
  faults.Add(kPoll, sim::Fault::Drop(), 40);                 // resets: the first polls die
  faults.Add(kPoll, sim::Fault::Blank(), 20);                // then empty answers
  faults.Add(kNotice, sim::Fault::Drop());                   // no notice is ever answered
  faults.Add(kPlaylist, sim::Fault::Blank("[]"));            // the playlist is always empty
  int lying = 0;
  for (const std::string& video : sim::Scenario::GeneratedVideoPaths(kGames)) {
    if (lying++ % 3 == 0) faults.Add(video, sim::Fault::DropAfter(1000));  // cut short
  }
  k.StartKiosk();
  ASSERT_TRUE(k.RunUntil([&] { return k.engine().ActiveSceneName() == "Main"; },
                         std::chrono::seconds(60)));
  // A paid session that ends within the run: notices of every type, all refused.
  k.sim.State().StartSessionFor(GameNetwork::GetMacAddress(), 200);

  engine::Clock& clock = k.engine().clock();
  const double start = clock.Now();
  const size_t polls_at_start = k.sim.Log().CountFor(kPoll);
  size_t polls_at_four_minutes = 0;
  ASSERT_TRUE(k.RunUntil(
      [&] {
        if (polls_at_four_minutes == 0 && clock.Now() - start >= 240) {
          polls_at_four_minutes = k.sim.Log().CountFor(kPoll);
        }
        return clock.Now() - start >= 300;
      },
      std::chrono::seconds(240)));

  // The poll never stopped: about one a second, to the end.
  const size_t polls = k.sim.Log().CountFor(kPoll);
  EXPECT_GE(polls - polls_at_start, 250u);
  EXPECT_GE(polls - polls_at_four_minutes, 50u);
  // The other kinds kept to their waits (1 s doubling to 60 s, one chain per kind): a few
  // dozen requests in five minutes, not one a frame.
  EXPECT_LE(k.sim.Log().CountFor(kCatalogue), 5u);
  EXPECT_LE(k.sim.Log().CountFor(kNotice), 60u);
  EXPECT_LE(k.sim.Log().CountFor(kPlaylist), 60u);
  size_t video_requests = 0;
  for (const std::string& video : sim::Scenario::GeneratedVideoPaths(kGames)) {
    video_requests += k.sim.Log().CountFor(video);
  }
  EXPECT_LE(video_requests, static_cast<size_t>(kGames) * 2 * 12);  // four attempts each at most
  // Memory and the crash log stayed bounded.
  EXPECT_LE(ImageDownloader::MemoryBytes(), ImageDownloader::MemoryLimitBytes());
  std::error_code ec;
  const auto crash_log = std::filesystem::file_size(k.test_engine->DataFolder() / "crash_log.txt", ec);
  if (!ec) {
    EXPECT_LT(crash_log, 512u * 1024u);
  }
  EXPECT_EQ(k.host->Count("restartApplication"), 0u);
}

}  // namespace
}  // namespace kiosk
