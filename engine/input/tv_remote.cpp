#include "engine/input/tv_remote.h"

namespace engine::input {

namespace {

const char* DirectionControl(RemoteKey key) {
  switch (key) {
    case RemoteKey::kUp:
      return "dpad/up";
    case RemoteKey::kDown:
      return "dpad/down";
    case RemoteKey::kLeft:
      return "dpad/left";
    case RemoteKey::kRight:
      return "dpad/right";
    default:
      return nullptr;
  }
}

const char* ShortControl(RemoteKey key) { return key == RemoteKey::kOk ? "buttonSouth" : "buttonEast"; }
const char* LongControl(RemoteKey key) { return key == RemoteKey::kOk ? "buttonNorth" : "buttonWest"; }

}  // namespace

void TvRemote::PressKey(RemoteKey key) {
  if (const char* direction = DirectionControl(key)) {
    Press(direction);
    return;
  }
  Hold& hold = HoldOf(key);
  if (hold.down) return;  // a repeated key-down of the same hold
  hold = Hold{true, false, now_};
}

void TvRemote::ReleaseKey(RemoteKey key) {
  if (const char* direction = DirectionControl(key)) {
    Release(direction);
    return;
  }
  Hold& hold = HoldOf(key);
  if (!hold.down) return;
  if (hold.long_press) {
    Release(LongControl(key));  // the gamepad button goes back to rest, dropped or not
  } else if (!hold.dropped) {
    Press(ShortControl(key));
    Release(ShortControl(key));
  }
  hold = Hold{};
}

void TvRemote::Poll(double now) {
  now_ = now;
  for (RemoteKey key : {RemoteKey::kOk, RemoteKey::kBack}) {
    Hold& hold = HoldOf(key);
    if (hold.down && !hold.dropped && !hold.long_press && now - hold.since >= kLongPressSeconds) {
      hold.long_press = true;
      Press(LongControl(key));
    }
  }
}

void TvRemote::DropHolds() {
  for (RemoteKey key : {RemoteKey::kOk, RemoteKey::kBack}) {
    Hold& hold = HoldOf(key);
    if (hold.down) hold.dropped = true;
  }
}

}  // namespace engine::input
