// The common part of the gamepad relays: the relay's own gamepad action set, its subscriptions,
// the held flags, press pulses and trigger values of the class, and stick flicks turned into
// single navigation steps. A relay class derives from GamepadRelay<itself> and supplies its
// release handling and its four navigation steps:
//
//   class MenuRelay : public kiosk::GamepadRelay<MenuRelay> {
//    public:
//     void ButtonUp(const std::string& name);   // the canceled events of the buttons
//     void OnClickUp();  void OnClickDp();  void OnClickLp();  void OnClickRp();
//     // optional: void OnStickRelease();       // runs first in every stick step
//   };
//
// Button names: "X", "A", "B", "Y", "SELECT", "START", "Lp", "Rp", "Up", "Dp", "LB", "RB" (held
// flag and pulse), "RT", "LT" (pulse and trigger value). A press only sets the held flag and
// starts the pulse; the relay acts on releases. A stick gives one step when it returns to rest,
// following the direction in which either stick was last held (they share `touchFirst`): held
// down -> OnClickDp, up -> OnClickUp, left -> OnClickLp, right -> OnClickRp; a tie goes to the
// vertical step; nothing within 0.05 of the release point.
//
// Lifetime and threading: a scene component, main thread only. The action set is made with the
// relay (also when it starts disabled) and lives as long as it; its map "Gameplay" is enabled
// while the relay is enabled. Disabling the relay while a button is held (the input-mode
// switch) reports that release at once, inside the disabling; a relay that ends with its scene
// acts on nothing, since the scene change drops what is held first (a press belongs to the
// scene and the relay that saw it). The held flags, pulses and trigger values are static, one
// set per relay class, and survive scene loads. Pulses are routines on the relay: they end
// with it.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "relays/ActionSetRelay.h"
#include "relays/Gamepad.h"

namespace kiosk {

// Asks the host for a volume change in "Game" only; shared by every gamepad relay.
void SetHostVolumeInGame(engine::Engine& engine, int code);

template <typename Derived>
class GamepadRelay : public ActionSetRelay<Gamepad> {
 public:
  using CallbackContext = engine::input::CallbackContext;

  bool DebugMode = false;

  static inline bool X = false, A = false, B = false, Y = false, LB = false, RB = false;
  static inline bool LeftDP = false, RightDP = false, UpDP = false, DownDP = false;
  static inline bool SELECT = false, START = false;
  static inline bool downX = false, downA = false, downB = false, downY = false, downLB = false,
                     downRB = false, downRT = false, downLT = false, downLeftDP = false,
                     downRightDP = false, downUpDP = false, downDownDP = false,
                     downSELECT = false, downSTART = false;
  static inline float LT = 0.0f, RT = 0.0f;

  GamepadRelay() {
    if (MakeInput("gamepad action set")) Subscribe();
  }

  // The press: pulse, then held flag.
  void Button(const std::string& name) {
    StartRoutine(onDown(name));
    if (bool* flag = HeldFlag(name)) *flag = true;
  }
  void ButtonDown(const std::string& name) { StartRoutine(onDown(name)); }

  // True from the start until the engine's next fixed step has run; other names: nothing.
  static engine::Routine onDown(std::string name) {
    bool* pulse = Pulse(name);
    if (pulse == nullptr) co_return;
    *pulse = true;
    co_await engine::NextFixedStep();
    *pulse = false;
  }

  void LeftStickChange(glm::vec2 s) { touchFirst = s; }
  void RightStickChange(glm::vec2 s) { touchFirst = s; }
  void LeftStickChangeOver(glm::vec2 s) { runJoystick(s); }
  void RightStickChangeOver(glm::vec2 s) { runJoystick(s); }

  // The held flag or pulse under a button name, or null.
  static bool* HeldFlag(std::string_view name) {
    if (name == "X") return &X;
    if (name == "A") return &A;
    if (name == "B") return &B;
    if (name == "Y") return &Y;
    if (name == "SELECT") return &SELECT;
    if (name == "START") return &START;
    if (name == "Lp") return &LeftDP;
    if (name == "Rp") return &RightDP;
    if (name == "Up") return &UpDP;
    if (name == "Dp") return &DownDP;
    if (name == "LB") return &LB;
    if (name == "RB") return &RB;
    return nullptr;
  }
  static bool* Pulse(std::string_view name) {
    if (name == "X") return &downX;
    if (name == "A") return &downA;
    if (name == "B") return &downB;
    if (name == "Y") return &downY;
    if (name == "SELECT") return &downSELECT;
    if (name == "START") return &downSTART;
    if (name == "Lp") return &downLeftDP;
    if (name == "Rp") return &downRightDP;
    if (name == "Up") return &downUpDP;
    if (name == "Dp") return &downDownDP;
    if (name == "LB") return &downLB;
    if (name == "RB") return &downRB;
    if (name == "RT") return &downRT;
    if (name == "LT") return &downLT;
    return nullptr;
  }
  static void ClearHeldFlag(std::string_view name) {
    if (bool* flag = HeldFlag(name)) *flag = false;
  }

  // Every flag, pulse and trigger value of the class back to its start value.
  static void ResetStateForTesting() {
    for (const char* name : {"X", "A", "B", "Y", "SELECT", "START", "Lp", "Rp", "Up", "Dp", "LB",
                             "RB", "RT", "LT"}) {
      ClearHeldFlag(name);
      if (bool* pulse = Pulse(name)) *pulse = false;
    }
    LT = RT = 0.0f;
  }

  Gamepad* inputSet() const { return input.get(); }
  glm::vec2 TouchFirst() const { return touchFirst; }

 protected:
  // No first step of its own; a relay may hide this with one.
  void OnStickRelease() {}

  void Triggers(float value, const std::string& name) {
    StartRoutine(onDown(name));
    if (name == "RT") {
      if (DebugMode) engine::Log::Info("Right Trigger pressed: " + Format(value));
      RT = value;
    } else if (name == "LT") {
      if (DebugMode) engine::Log::Info("Left Trigger pressed: " + Format(value));
      LT = value;
    }
  }

  // One navigation step from the last stick position to `touchSecond`.
  void runJoystick(glm::vec2 touchSecond) {
    Derived& self = static_cast<Derived&>(*this);
    self.OnStickRelease();
    const glm::vec2 d = touchSecond - touchFirst;
    const float dy = d.y < 0 ? -d.y : d.y;
    const float dx = d.x < 0 ? -d.x : d.x;
    if (dy >= dx && dy > slidingDistance) {
      if (d.y > 0) {
        self.OnClickDp();
      } else {
        self.OnClickUp();
      }
    } else if (dx > dy && dx > slidingDistance) {
      if (d.x > 0) {
        self.OnClickLp();
      } else {
        self.OnClickRp();
      }
    }
  }

  void BeginSetAudioVolume(int code) { SetHostVolumeInGame(GetEngine(), code); }

  float slidingDistance = 0.05f;
  glm::vec2 touchFirst{0.0f, 0.0f};

 private:
  static std::string Format(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
  }

  void Subscribe() {
    Gamepad::GameplayActions gameplay = input->Gameplay();
    auto press = [this](engine::input::InputAction& action, const char* name) {
      action.Performed().Add([this, name](const CallbackContext&) { Button(name); });
    };
    auto release = [this](engine::input::InputAction& action, const char* name) {
      action.Canceled().Add(
          [this, name](const CallbackContext&) { static_cast<Derived&>(*this).ButtonUp(name); });
    };
    press(gameplay.x(), "X");
    press(gameplay.a(), "A");
    press(gameplay.b(), "B");
    press(gameplay.y(), "Y");
    press(gameplay.Select(), "SELECT");
    press(gameplay.Start(), "START");
    press(gameplay.LeftDPad(), "Lp");
    press(gameplay.RightDPad(), "Rp");
    press(gameplay.UpDPad(), "Up");
    press(gameplay.DownDPad(), "Dp");
    press(gameplay.leftButton(), "LB");
    press(gameplay.rightButton(), "RB");
    release(gameplay.LeftDPad(), "Lp");
    release(gameplay.RightDPad(), "Rp");
    release(gameplay.UpDPad(), "Up");
    release(gameplay.DownDPad(), "Dp");
    release(gameplay.x(), "X");
    release(gameplay.a(), "A");
    release(gameplay.b(), "B");
    release(gameplay.y(), "Y");
    release(gameplay.Select(), "SELECT");
    release(gameplay.Start(), "START");
    release(gameplay.leftButton(), "LB");
    release(gameplay.rightButton(), "RB");
    gameplay.rightTrigger().Performed().Add(
        [this](const CallbackContext& c) { Triggers(c.ReadValue<float>(), "RT"); });
    gameplay.rightTrigger().Canceled().Add([](const CallbackContext&) { RT = 0.0f; });
    gameplay.leftTrigger().Performed().Add(
        [this](const CallbackContext& c) { Triggers(c.ReadValue<float>(), "LT"); });
    gameplay.leftTrigger().Canceled().Add([](const CallbackContext&) { LT = 0.0f; });
    for (engine::input::InputAction* stick : {&gameplay.Move(), &gameplay.Aim()}) {
      stick->Performed().Add(
          [this](const CallbackContext& c) { touchFirst = c.ReadValue<glm::vec2>(); });
      stick->Canceled().Add([this](const CallbackContext&) { runJoystick({0.0f, 0.0f}); });
    }
  }
};

}  // namespace kiosk
