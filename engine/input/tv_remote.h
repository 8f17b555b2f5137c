// A television remote control (four directions, OK, Back), seen by the input system as a
// gamepad, so that in the gamepad input mode a remote alone works every screen the gamepad
// does:
//   Up / Down / Left / Right   the directional pad (dpad/up, dpad/down, dpad/left, dpad/right)
//   OK, short press            the south face button (buttonSouth: confirm, click the tile)
//   Back, short press          the east face button (buttonEast: back, open the exit dialog)
//   OK held for 1 s            the north face button (buttonNorth: confirm the exit dialog,
//                              answer the quit panel, close the help picture)
//   Back held for 1 s          the west face button (buttonWest: cancel the exit dialog, hide
//                              the quit panel)
// A short press reaches the gamepad as a press and release at the key's release; a long press
// presses its button when the hold reaches 1 s and releases it with the key. A hold of OK or
// Back that the scene change drops (InputSystem::DropHeld) gives neither: its key's release
// reaches nothing.
//
//   auto& remote = engine::input::InputSystem::Instance().AddTvRemote();
//   remote.PressKey(engine::input::RemoteKey::kOk);     // from the platform's key events
//   remote.ReleaseKey(engine::input::RemoteKey::kOk);   // applied at the next input update
//
// Lifetime and threading: made and owned by the InputSystem like the other devices. Main thread
// only. The hold time is the input system's time (engine unscaled time once installed).
#pragma once

#include "engine/input/input_device.h"

namespace engine::input {

enum class RemoteKey { kUp, kDown, kLeft, kRight, kOk, kBack };

class TvRemote : public Gamepad {
 public:
  static constexpr double kLongPressSeconds = 1.0;

  explicit TvRemote(InputSystem& system) : Gamepad(system) {}

  void PressKey(RemoteKey key);
  void ReleaseKey(RemoteKey key);
  // Turns a hold of OK or Back into its long press once it has lasted long enough.
  void Poll(double now);
  // Forgets the holds of OK and Back: they press nothing more, now or at their release.
  void DropHolds();

 private:
  struct Hold {
    bool down = false;
    bool long_press = false;
    double since = 0.0;
    bool dropped = false;
  };
  Hold& HoldOf(RemoteKey key) { return key == RemoteKey::kOk ? ok_ : back_; }

  Hold ok_;
  Hold back_;
  double now_ = 0.0;
};

}  // namespace engine::input
