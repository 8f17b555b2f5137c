// Quit button: wire a button's click to onclickExit.
//
//   auto* exit = object->AddComponent<kiosk::appExit>();
//   button->onClick.AddListener([exit] { exit->onclickExit(); });
//
// Lifetime and threading: a plain scene component; main thread only. The frame loop stops after
// the frame in which the quit was asked for.
#pragma once

#include "engine/core/component.h"

namespace kiosk {

class appExit : public engine::Component {
 public:
  void onclickExit();
};

}  // namespace kiosk
