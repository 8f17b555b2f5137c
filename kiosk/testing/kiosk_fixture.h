// The base of the kiosk's unit tests: an engine on virtual time with a fake transport, a
// recording host activity, the network reachable, the backend and content hosts of the tests,
// and the kiosk's shared state reset before and after each test.
//
//   class PollTest : public kiosk::testing::KioskFixture { ... };
//   TEST_F(PollTest, ...) {
//     net().Respond(std::string(kiosk::testing::kTestServer) + "api-business/...", ...);
//     engine().Advance(1);
//     EXPECT_EQ(host->Count("restartApplication"), 0u);
//   }
//
// Main thread only, like the engine it wraps.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/platform/host_activity.h"
#include "engine/testing/fake_transport.h"
#include "engine/testing/recording_host.h"
#include "engine/testing/test_engine.h"
#include "kiosk/GameNetwork.h"

namespace kiosk::testing {

inline constexpr const char* kTestServer = "https://backend.test/";
inline constexpr const char* kTestContent = "https://content.test/";

class KioskFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GameNetwork::ResetSharedStateForTesting();
    GameNetwork::serverUrl = kTestServer;
    GameNetwork::quorinServerUrl = kTestContent;
    engine::HostBridge::SetCurrentActivity(host);
    engine().reachability().SetOverride(engine::ReachabilityOverride::kReachable);
  }
  void TearDown() override {
    engine::HostBridge::SetCurrentActivity(nullptr);
    GameNetwork::ResetSharedStateForTesting();
  }

  engine::Engine& engine() { return *test_engine_; }
  engine::testing::FakeTransport& net() { return test_engine_.fake_transport(); }

  engine::testing::TestEngine test_engine_;
  std::shared_ptr<engine::testing::RecordingHost> host =
      std::make_shared<engine::testing::RecordingHost>();
};

}  // namespace kiosk::testing
