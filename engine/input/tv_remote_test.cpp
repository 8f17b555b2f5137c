#include "engine/input/tv_remote.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_action.h"
#include "engine/input/input_system.h"
#include "engine/testing/test_engine.h"

namespace engine::input {
namespace {

// What a gamepad action set sees of a remote: short presses as south/east, holds as north/west.
TEST(TvRemoteTest, KeysReachTheGamepadControls) {
  testing::TestEngine test_engine;
  InputSystem& system = InputSystem::Instance();
  system.Reset();
  InputSystem::Install(*test_engine);
  TvRemote& remote = system.AddTvRemote();
  auto asset = InputActionAsset::FromJson(R"({"name": "Pad", "maps": [{"name": "Gameplay",
      "actions": [{"name": "south", "type": "Button"}, {"name": "east", "type": "Button"},
                  {"name": "north", "type": "Button"}, {"name": "west", "type": "Button"},
                  {"name": "up", "type": "Button"}],
      "bindings": [{"path": "<Gamepad>/buttonSouth", "action": "south"},
                   {"path": "<Gamepad>/buttonEast", "action": "east"},
                   {"path": "<Gamepad>/buttonNorth", "action": "north"},
                   {"path": "<Gamepad>/buttonWest", "action": "west"},
                   {"path": "<Gamepad>/dpad/up", "action": "up"}]}]})");
  std::vector<std::string> log;
  for (const auto& action : asset->FindMap("Gameplay").Actions()) {
    InputAction* a = action.get();
    a->Performed().Add([&log, a](const CallbackContext&) { log.push_back(a->Name() + " +"); });
    a->Canceled().Add([&log, a](const CallbackContext&) { log.push_back(a->Name() + " -"); });
  }
  asset->FindMap("Gameplay").Enable();
  test_engine->Step();

  remote.PressKey(RemoteKey::kUp);
  test_engine->Step();
  remote.ReleaseKey(RemoteKey::kUp);
  test_engine->Step();
  remote.PressKey(RemoteKey::kOk);
  test_engine->Advance(0.5);
  EXPECT_THAT(log, ::testing::ElementsAre("up +", "up -")) << "a short press shows at its release";
  remote.ReleaseKey(RemoteKey::kOk);
  test_engine->Step();
  remote.PressKey(RemoteKey::kBack);
  remote.ReleaseKey(RemoteKey::kBack);
  test_engine->Step();
  remote.PressKey(RemoteKey::kOk);
  test_engine->Advance(1.2);
  EXPECT_EQ(log.back(), "north +") << "a hold of 1 s presses north while still held";
  remote.ReleaseKey(RemoteKey::kOk);
  remote.PressKey(RemoteKey::kBack);
  test_engine->Advance(1.2);
  remote.ReleaseKey(RemoteKey::kBack);
  test_engine->Step();
  EXPECT_THAT(log, ::testing::ElementsAre("up +", "up -", "south +", "south -", "east +", "east -",
                                          "north +", "north -", "west +", "west -"));
  asset.reset();
  system.Reset();
}

// A hold of OK or Back that a scene change drops presses nothing, now or at its release.
TEST(TvRemoteTest, DroppedHoldsPressNothing) {
  testing::TestEngine test_engine;
  InputSystem& system = InputSystem::Instance();
  system.Reset();
  InputSystem::Install(*test_engine);
  TvRemote& remote = system.AddTvRemote();
  auto asset = InputActionAsset::FromJson(R"({"name": "Pad", "maps": [{"name": "Gameplay",
      "actions": [{"name": "south", "type": "Button"}, {"name": "west", "type": "Button"}],
      "bindings": [{"path": "<Gamepad>/buttonSouth", "action": "south"},
                   {"path": "<Gamepad>/buttonWest", "action": "west"}]}]})");
  std::vector<std::string> log;
  for (const auto& action : asset->FindMap("Gameplay").Actions()) {
    InputAction* a = action.get();
    a->Performed().Add([&log, a](const CallbackContext&) { log.push_back(a->Name() + " +"); });
    a->Canceled().Add([&log, a](const CallbackContext&) { log.push_back(a->Name() + " -"); });
  }
  asset->FindMap("Gameplay").Enable();
  test_engine->Step();

  remote.PressKey(RemoteKey::kOk);
  remote.PressKey(RemoteKey::kBack);
  test_engine->Advance(0.5);
  system.DropHeld();
  test_engine->Advance(1.0);  // past the long press of both
  remote.ReleaseKey(RemoteKey::kOk);
  test_engine->Step();
  remote.PressKey(RemoteKey::kBack);  // a key-down repeated while still held
  test_engine->Step();
  remote.ReleaseKey(RemoteKey::kBack);
  test_engine->Step();
  EXPECT_TRUE(log.empty()) << "dropped before their long press";

  remote.PressKey(RemoteKey::kBack);
  test_engine->Advance(1.2);
  ASSERT_EQ(log, std::vector<std::string>{"west +"});
  system.DropHeld();
  remote.ReleaseKey(RemoteKey::kBack);
  test_engine->Step();
  EXPECT_EQ(log, std::vector<std::string>{"west +"}) << "dropped during its long press";
  remote.PressKey(RemoteKey::kOk);
  remote.ReleaseKey(RemoteKey::kOk);
  test_engine->Step();
  EXPECT_THAT(log, ::testing::ElementsAre("west +", "south +", "south -"));
  asset.reset();
  system.Reset();
}

}  // namespace
}  // namespace engine::input
