// The JSON texts of the two input action sets of the relays: `Gamepad` (map "Gameplay" with
// 16 actions on the buttons, triggers and sticks of any gamepad, and the unused map
// "New action map") and `Keyboard` (map "Gameplay" with 53 actions and 64 bindings on keys
// and the mouse).
//
//   auto asset = engine::input::InputActionAsset::FromJson(kiosk::InputActionAssets::Gamepad);
//   asset->FindMap("Gameplay").FindAction("a").performed().Add(...);
//
// The texts are relays/Gamepad.json and relays/Keyboard.json, embedded at build time.
//
// Lifetime and threading: constant text with static storage; read from any thread.
#pragma once

#include <string_view>

namespace kiosk {

struct InputActionAssets {
  static const std::string_view Gamepad;
  static const std::string_view Keyboard;
};

}  // namespace kiosk
