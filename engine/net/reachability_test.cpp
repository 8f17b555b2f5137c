/*
 * Checks Reachability with a hand-set clock and a counted fake probe, so the order of its rules
 * and the age of its cache can be tested without a network. The static helpers for hosts and
 * interface entries are tested directly with built values. One last test runs the real probe,
 * without expecting a particular answer.
 */
#include "engine/net/reachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace engine {
namespace {

// Both lambdas capture this, so the struct must stay where it was built; a copy would go on
// reading the original's clock and flag. Tests change the fields between calls to move time or to
// drop the network.
struct FakeNetwork {
  double now = 0;
  bool interface_up = true;
  int probes = 0;
  Reachability reachability{[this] { return now; }, [this] {
                              ++probes;
                              return interface_up;
                            }};
};

TEST(ReachabilityTest, OverrideWinsOverEverything) {
  FakeNetwork fake;
  fake.interface_up = false;
  fake.reachability.SetOverride(ReachabilityOverride::kReachable);
  EXPECT_TRUE(fake.reachability.IsReachable());

  // The interface and the backend would now each give true, so a false result can come only from
  // the override.
  fake.interface_up = true;
  fake.reachability.SetBackendHost("127.0.0.1");
  fake.reachability.SetOverride(ReachabilityOverride::kUnreachable);
  EXPECT_FALSE(fake.reachability.IsReachable());

  fake.reachability.SetOverride(ReachabilityOverride::kNone);
  EXPECT_TRUE(fake.reachability.IsReachable());
}

TEST(ReachabilityTest, LoopbackBackendIsReachableWithoutNetwork) {
  FakeNetwork fake;
  fake.interface_up = false;
  EXPECT_FALSE(fake.reachability.IsReachable());
  fake.reachability.SetBackendHost("localhost:8443");
  EXPECT_TRUE(fake.reachability.IsReachable());
  fake.reachability.SetBackendHost("backend.example.com");
  // Changing the host leaves the cached probe result in place. Moving from 0 to 5 makes that
  // result stale, so the check below rests on a fresh probe.
  fake.now = 5;
  EXPECT_FALSE(fake.reachability.IsReachable());
}

TEST(ReachabilityTest, InterfaceListIsReadAtMostOncePerSecond) {
  FakeNetwork fake;
  EXPECT_TRUE(fake.reachability.IsReachable());
  fake.interface_up = false;
  fake.now = 0.99;
  EXPECT_TRUE(fake.reachability.IsReachable());  // still the cached answer
  EXPECT_EQ(fake.probes, 1);
  // The boundary itself counts as stale: the last probe was at 0, and 1.0 - 0 reaches
  // kRecheckSeconds, while 0.99 did not.
  fake.now = 1.0;
  EXPECT_FALSE(fake.reachability.IsReachable());
  EXPECT_EQ(fake.probes, 2);
  // The last probe was at 1.0 and returned false, so a true result at 0.5 needs a new probe.
  fake.now = 0.5;  // a clock that went back does not freeze the cache
  fake.interface_up = true;
  EXPECT_TRUE(fake.reachability.IsReachable());
}

TEST(ReachabilityTest, LoopbackHosts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"localhost", true},          {"LocalHost:80", true},
      {"sim.localhost", true},      {"127.0.0.1", true},
      {"127.8.9.10:8443", true},    {"https://127.0.0.1:8443/", true},
      {"::1", true},                {"[::1]:8443", true},
      {"http://[::1]/x", true},     {"::ffff:127.0.0.1", true},
      {"10.0.0.1", false},          {"backend.example.com", false},
      {"localhost.example.com", false}, {"128.0.0.1", false},
      {"", false},                  {"::ffff:10.0.0.1", false}};
  for (const auto& [host, loopback] : cases) {
    EXPECT_EQ(Reachability::IsLoopbackHost(host), loopback) << host;
  }
}

sockaddr_in Ipv4(const char* text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, text, &address.sin_addr);
  return address;
}

sockaddr_in6 Ipv6(const char* text) {
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  inet_pton(AF_INET6, text, &address.sin6_addr);
  return address;
}

TEST(ReachabilityTest, UsableInterfaces) {
  const unsigned up = IFF_UP | IFF_RUNNING;
  const sockaddr_in lan = Ipv4("192.168.1.20");
  const sockaddr_in link_local4 = Ipv4("169.254.3.4");
  const sockaddr_in6 global6 = Ipv6("2001:db8::5");
  const sockaddr_in6 link_local6 = Ipv6("fe80::1");
  // Stands for an entry that is up but carries a link-layer address instead of an IP one.
  sockaddr packet{};
  packet.sa_family = AF_PACKET;
  // The result points at the argument itself, so only named variables that outlive the check may
  // be passed.
  auto as = [](const auto& address) { return reinterpret_cast<const sockaddr*>(&address); };

  EXPECT_TRUE(Reachability::IsUsableInterface(up, as(lan)));
  EXPECT_TRUE(Reachability::IsUsableInterface(up, as(global6)));
  EXPECT_FALSE(Reachability::IsUsableInterface(up | IFF_LOOPBACK, as(lan)));
  EXPECT_FALSE(Reachability::IsUsableInterface(IFF_UP, as(lan)));  // no carrier
  // Running without being up is refused as well; both flags are required.
  EXPECT_FALSE(Reachability::IsUsableInterface(IFF_RUNNING, as(lan)));
  EXPECT_FALSE(Reachability::IsUsableInterface(up, as(link_local4)));
  EXPECT_FALSE(Reachability::IsUsableInterface(up, as(link_local6)));
  EXPECT_FALSE(Reachability::IsUsableInterface(up, &packet));
  EXPECT_FALSE(Reachability::IsUsableInterface(up, nullptr));
}

// No probe is passed, so the default one reads the machine's own interface list. The constant
// clock is enough, as the first call probes whatever the time.
TEST(ReachabilityTest, RealCheckRuns) {
  // The answer depends on the machine; the call must simply work.
  Reachability reachability([] { return 0.0; });
  (void)reachability.IsReachable();
  SUCCEED();
}

}  // namespace
}  // namespace engine
