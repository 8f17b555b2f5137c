#include "engine/input/tv_remote.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_action.h"
#include "engine/input/input_system.h"
#include "engine/testing/test_engine.h"

namespace engine::input {
namespace {

// A remote and a gamepad action set whose performed and canceled events are logged as
// "<action> +" and "<action> -".
class TvRemoteTest : public ::testing::Test {
 protected:
  TvRemoteTest() {
    system().Reset();
    InputSystem::Install(*test_engine_);
    remote_ = &system().AddTvRemote();
  }
  ~TvRemoteTest() override {
    asset_.reset();
    system().Reset();
  }
  static InputSystem& system() { return InputSystem::Instance(); }

  // `actions` is the map's actions and bindings, as they stand in an asset text.
  void Listen(const std::string& actions) {
    asset_ = InputActionAsset::FromJson(R"({"name": "Pad", "maps": [{"name": "Gameplay", )" +
                                        actions + "}]}");
    for (const auto& action : asset_->FindMap("Gameplay").Actions()) {
      InputAction* a = action.get();
      a->Performed().Add([this, a](const CallbackContext&) { log_.push_back(a->Name() + " +"); });
      a->Canceled().Add([this, a](const CallbackContext&) { log_.push_back(a->Name() + " -"); });
    }
    asset_->FindMap("Gameplay").Enable();
    test_engine_->Step();
  }

  testing::TestEngine test_engine_;
  TvRemote* remote_ = nullptr;
  std::unique_ptr<InputActionAsset> asset_;
  std::vector<std::string> log_;
};

// What a gamepad action set sees of a remote: short presses as south/east, holds as north/west.
TEST_F(TvRemoteTest, KeysReachTheGamepadControls) {
  Listen(R"("actions": [{"name": "south", "type": "Button"}, {"name": "east", "type": "Button"},
                        {"name": "north", "type": "Button"}, {"name": "west", "type": "Button"},
                        {"name": "up", "type": "Button"}],
      "bindings": [{"path": "<Gamepad>/buttonSouth", "action": "south"},
                   {"path": "<Gamepad>/buttonEast", "action": "east"},
                   {"path": "<Gamepad>/buttonNorth", "action": "north"},
                   {"path": "<Gamepad>/buttonWest", "action": "west"},
                   {"path": "<Gamepad>/dpad/up", "action": "up"}])");

  remote_->PressKey(RemoteKey::kUp);
  test_engine_->Step();
  remote_->ReleaseKey(RemoteKey::kUp);
  test_engine_->Step();
  remote_->PressKey(RemoteKey::kOk);
  test_engine_->Advance(0.5);
  EXPECT_THAT(log_, ::testing::ElementsAre("up +", "up -")) << "a short press shows at its release";
  remote_->ReleaseKey(RemoteKey::kOk);
  test_engine_->Step();
  remote_->PressKey(RemoteKey::kBack);
  remote_->ReleaseKey(RemoteKey::kBack);
  test_engine_->Step();
  remote_->PressKey(RemoteKey::kOk);
  test_engine_->Advance(1.2);
  EXPECT_EQ(log_.back(), "north +") << "a hold of 1 s presses north while still held";
  remote_->ReleaseKey(RemoteKey::kOk);
  remote_->PressKey(RemoteKey::kBack);
  test_engine_->Advance(1.2);
  remote_->ReleaseKey(RemoteKey::kBack);
  test_engine_->Step();
  EXPECT_THAT(log_, ::testing::ElementsAre("up +", "up -", "south +", "south -", "east +",
                                           "east -", "north +", "north -", "west +", "west -"));
}

// A hold of OK or Back that a scene change drops presses nothing, now or at its release.
TEST_F(TvRemoteTest, DroppedHoldsPressNothing) {
  Listen(R"("actions": [{"name": "south", "type": "Button"}, {"name": "west", "type": "Button"}],
      "bindings": [{"path": "<Gamepad>/buttonSouth", "action": "south"},
                   {"path": "<Gamepad>/buttonWest", "action": "west"}])");

  remote_->PressKey(RemoteKey::kOk);
  remote_->PressKey(RemoteKey::kBack);
  test_engine_->Advance(0.5);
  system().DropHeld();
  test_engine_->Advance(1.0);  // past the long press of both
  remote_->ReleaseKey(RemoteKey::kOk);
  test_engine_->Step();
  remote_->PressKey(RemoteKey::kBack);  // a key-down repeated while still held
  test_engine_->Step();
  remote_->ReleaseKey(RemoteKey::kBack);
  test_engine_->Step();
  EXPECT_TRUE(log_.empty()) << "dropped before their long press";

  remote_->PressKey(RemoteKey::kBack);
  test_engine_->Advance(1.2);
  ASSERT_EQ(log_, std::vector<std::string>{"west +"});
  system().DropHeld();
  remote_->ReleaseKey(RemoteKey::kBack);
  test_engine_->Step();
  EXPECT_EQ(log_, std::vector<std::string>{"west +"}) << "dropped during its long press";
  remote_->PressKey(RemoteKey::kOk);
  remote_->ReleaseKey(RemoteKey::kOk);
  test_engine_->Step();
  EXPECT_THAT(log_, ::testing::ElementsAre("west +", "south +", "south -"));
}

}  // namespace
}  // namespace engine::input
