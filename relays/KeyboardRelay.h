// The common part of the keyboard relays: the relay's own keyboard-and-mouse action set, the
// class-wide held flags and press pulses of every key, the pointer position and the sign of
// the last scroll, and the release handed on to the gamepad relay of the scene (the target,
// found by type on every release, enabled or not). A relay class derives from
// KeyboardRelay<itself> and names its target and what a release calls on it:
//
//   class MenuKeys : public kiosk::KeyboardRelay<MenuKeys> {
//    public:
//     using Target = MenuRelay;
//     void Forward(MenuRelay& target, const std::string& key);   // the release of `key`
//     // optional: void BeforeRelease(const std::string& key);   // runs first in a release
//   };
//
// Key names are the action names of the keyboard set: "A".."Z", "LSHIFT", "RSHIFT", "TAB",
// "ALT", "ESC", "ONE".."NINE", "ZERO", "UP", "DOWN", "LEFT", "RIGHT", "ENTER", "SPACE", "CTRL",
// "LMB", "RMB", "MMB" (the mouse buttons count as keys). Flags are named after the key, pulses
// after the key followed by "down"; either shift key also sets SHIFT and SHIFTdown, and the
// release of either clears SHIFT. Every release writes "BeginSetBtnKey = <key>"; without a
// target it writes "JoystickInput is null" and forwards nothing.
//
// Lifetime and threading: a scene component, main thread only. The action set is made with the
// relay and lives as long as it; its map is enabled while the relay is enabled, and disabling
// it while a key is held (the input-mode switch) runs that key's release inside the disabling.
// A key held when the scene changes is dropped first and forwards nothing. Flags, pulses,
// `mousePos` and `mouseScroll` are static, one set per relay class. Pulses are routines on
// the relay and end with it.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "relays/ActionSetRelay.h"
#include "relays/Keyboard.h"

namespace kiosk {

// The 52 flag names: every key, with SHIFT after the two shift keys.
#define KIOSK_KEY_FLAGS(ENTRY)                                                                  \
  ENTRY(A) ENTRY(B) ENTRY(C) ENTRY(D) ENTRY(E) ENTRY(F) ENTRY(G) ENTRY(H) ENTRY(I) ENTRY(J)     \
  ENTRY(K) ENTRY(L) ENTRY(M) ENTRY(N) ENTRY(O) ENTRY(P) ENTRY(Q) ENTRY(R) ENTRY(S) ENTRY(T)     \
  ENTRY(U) ENTRY(V) ENTRY(W) ENTRY(X) ENTRY(Y) ENTRY(Z) ENTRY(LSHIFT) ENTRY(RSHIFT)             \
  ENTRY(SHIFT) ENTRY(CTRL) ENTRY(TAB) ENTRY(ALT) ENTRY(ESC) ENTRY(ONE) ENTRY(TWO) ENTRY(THREE) \
  ENTRY(FOUR) ENTRY(FIVE) ENTRY(SIX) ENTRY(SEVEN) ENTRY(EIGHT) ENTRY(NINE) ENTRY(ZERO)          \
  ENTRY(UP) ENTRY(RIGHT) ENTRY(DOWN) ENTRY(LEFT) ENTRY(ENTER) ENTRY(SPACE) ENTRY(LMB)           \
  ENTRY(RMB) ENTRY(MMB)

template <typename Derived>
class KeyboardRelay : public ActionSetRelay<Keyboard> {
 public:
  using CallbackContext = engine::input::CallbackContext;

#define KIOSK_DECLARE_KEY_STATE(name) static inline bool name = false, name##down = false;
  KIOSK_KEY_FLAGS(KIOSK_DECLARE_KEY_STATE)
#undef KIOSK_DECLARE_KEY_STATE
  static inline glm::vec2 mousePos{0.0f, 0.0f};
  static inline int mouseScroll = 0;
  bool DebugMode = false;

  KeyboardRelay() {
    if (MakeInput("keyboard action set")) Subscribe();
  }

  // The held flag or pulse of a flag name ("SHIFT" included), or null.
  static bool* HeldFlag(std::string_view name) {
#define KIOSK_FLAG_OF(key) \
  if (name == #key) return &key;
    KIOSK_KEY_FLAGS(KIOSK_FLAG_OF)
#undef KIOSK_FLAG_OF
    return nullptr;
  }
  static bool* Pulse(std::string_view name) {
#define KIOSK_PULSE_OF(key) \
  if (name == #key) return &key##down;
    KIOSK_KEY_FLAGS(KIOSK_PULSE_OF)
#undef KIOSK_PULSE_OF
    return nullptr;
  }

  static void ResetStateForTesting() {
#define KIOSK_RESET_KEY(key) key = key##down = false;
    KIOSK_KEY_FLAGS(KIOSK_RESET_KEY)
#undef KIOSK_RESET_KEY
    mousePos = {0.0f, 0.0f};
    mouseScroll = 0;
  }

  Keyboard* inputSet() const { return input.get(); }

 protected:
  // No first release step of its own; a relay may hide this with one.
  void BeforeRelease(const std::string& /*key*/) {}

  void Button(const std::string& key) {
    if (DebugMode) engine::Log::Info("Button pressed: " + key);
    StartRoutine(Tap(key));
    if (bool* flag = HeldFlag(key)) *flag = true;
    if (IsShift(key)) SHIFT = true;
  }

  static engine::Routine Tap(std::string key) {
    bool* pulse = Pulse(key);
    if (pulse == nullptr) co_return;
    const bool shift = IsShift(key);
    *pulse = true;
    if (shift) SHIFTdown = true;
    co_await engine::NextFixedStep();
    *pulse = false;
    if (shift) SHIFTdown = false;
  }

  void ButtonUp(const std::string& key) {
    static_cast<Derived&>(*this).BeforeRelease(key);
    if (bool* flag = HeldFlag(key)) *flag = false;
    if (IsShift(key)) SHIFT = false;
    BeginSetBtnKey(key);
  }

  void BeginSetBtnKey(const std::string& key) {
    engine::Log::Info("BeginSetBtnKey = " + key);
    auto* target = GetEngine().template FindComponent<typename Derived::Target>();
    if (target == nullptr) {
      engine::Log::Info("JoystickInput is null");
      return;
    }
    static_cast<Derived&>(*this).Forward(*target, key);
  }

  void Scrl(float v) {
    if (std::isnan(v)) return;
    mouseScroll = v > 0 ? 1 : (v < 0 ? -1 : 0);
    if (DebugMode) engine::Log::Info(std::to_string(mouseScroll));
  }


 private:
  static bool IsShift(std::string_view key) { return key == "LSHIFT" || key == "RSHIFT"; }

  void Subscribe() {
    Keyboard::GameplayActions gameplay = input->Gameplay();
    gameplay.mousePos().Performed().Add(
        [](const CallbackContext& c) { mousePos = c.ReadValue<glm::vec2>(); });
    gameplay.mouseScroll().Performed().Add(
        [this](const CallbackContext& c) { Scrl(c.ReadValue<glm::vec2>().y); });
    gameplay.mouseScroll().Canceled().Add([this](const CallbackContext&) { Scrl(0.0f); });
    for (engine::input::InputAction* action : input->GetEnumerator()) {
      const std::string& name = action->Name();
      if (name == "mousePos" || name == "mouseScroll") continue;
      action->Performed().Add([this, name](const CallbackContext&) { Button(name); });
      action->Canceled().Add([this, name](const CallbackContext&) { ButtonUp(name); });
    }
  }
};

}  // namespace kiosk
