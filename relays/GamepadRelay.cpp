/*
 * Passes a volume code to GameNetwork only while scene "Game" is active.
 */
#include "relays/GamepadRelay.h"

#include "kiosk/GameNetwork.h"

namespace kiosk {

void SetHostVolumeInGame(engine::Engine& engine, int code) {
  if (engine.ActiveSceneName() == "Game") GameNetwork::setAndroidVolume(code);
}

}  // namespace kiosk
