// The session object against the simulated backend over loopback HTTP.
#include <gtest/gtest.h>

#include "kiosk/GameNetwork.h"
#include "tests/kiosk_harness.h"

namespace kiosk {
namespace {

using testing::KioskHarness;

constexpr const char* kCataloguePath = "/api-business/wx/gameinfo";

bool Published() { return GameNetwork::myCustomGameTypeList.size() == 13; }

TEST(CatalogueOverLoopback, FetchesAndBuildsTheCatalogueWithTheExactWireForm) {
  KioskHarness k;
  k.sim.GenerateCatalogue({.games = 45, .device_number = "2024", .tel = "400-1"});
  k.StartKiosk();
  ASSERT_TRUE(k.RunUntil(Published));

  auto* network = k.engine().FindComponent<GameNetwork>();
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(network->AllGames().size(), 45u);
  EXPECT_EQ(GameNetwork::deviceid, "2024");
  EXPECT_EQ(GameNetwork::tel, "400-1");
  size_t listed = 0;
  for (const auto& [key, list] : GameNetwork::myCustomGameTypeList) listed += list->size();
  EXPECT_GE(listed, 45u);

  const auto requests = k.sim.Log().EntriesFor(kCataloguePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].QueryKeys(), std::vector<std::string>{"device"});
  EXPECT_EQ(requests[0].Query("device"), GameNetwork::GetMacAddress());
  EXPECT_TRUE(requests[0].body.empty());
}

// Each fault makes the first answer a failure: one retry at once, then the catalogue.
TEST(CatalogueOverLoopback, FaultsCountAsFailuresAndAreRetried) {
  sim::Fault garbage_500 = sim::Fault::Status(500);
  garbage_500.body = sim::kGarbageBody;
  // libcurl sends a request once more by itself when a reused connection turns out dead
  // before any answer, so the drop is laid on both of those tries.
  struct Case {
    const char* name;
    sim::Fault fault;
    int times;
  } cases[] = {
      {"dropped connection", sim::Fault::Drop(), 2},
      {"500 with a garbage body", garbage_500, 1},
      {"blank body", sim::Fault::Blank("  \n"), 1},
      {"timeout", sim::Fault::Delay(6000), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KioskHarness k;
    k.sim.GenerateCatalogue({.games = 5});
    k.sim.Faults().Add(kCataloguePath, c.fault, c.times);
    k.StartKiosk();
    ASSERT_TRUE(k.RunUntil(Published));
    auto* network = k.engine().FindComponent<GameNetwork>();
    EXPECT_GE(network->CatalogueFailures(), 1);
    EXPECT_LE(network->CatalogueFailures(), c.times);
    EXPECT_GE(k.sim.Log().CountFor(kCataloguePath), 2u);
    EXPECT_EQ(network->AllGames().size(), 5u);
  }
}

}  // namespace
}  // namespace kiosk
