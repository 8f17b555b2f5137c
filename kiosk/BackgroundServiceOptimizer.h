// Gives memory back when the kiosk is sent to the background, and when its screen ends.
//
//   engine.CreateObject("Services")->AddComponent<kiosk::BackgroundServiceOptimizer>();
//
// Lifetime and threading: a plain scene component; main thread only.
#pragma once

#include "engine/core/component.h"

namespace kiosk {

class BackgroundServiceOptimizer : public engine::Component {
 public:
  void OnAppPause(bool paused) override;
  void OnDestroyed() override;
};

}  // namespace kiosk
