// The keyboard-and-mouse input action set: the asset built from the keyboard text (map
// "Gameplay" with 53 actions on keys and the mouse), with named access to its map and actions.
//
//   Keyboard input;                                  // builds the asset; map disabled
//   input.Gameplay().ESC().canceled().Add([this](const auto&) { ButtonUp("ESC"); });
//   input.Gameplay().Enable();                       // when the relay is enabled
//   input.Gameplay().AddCallbacks(listener);         // or a whole IGameplayActions
//
// Lifetime and threading: the set owns its asset (and so its actions) until it is destroyed or
// Dispose() is called; a view (GameplayActions) only refers to the set and must not outlive
// it. Main thread only; the actions report inside the input system's update.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input/input_action.h"
#include "relays/InputActionCallbacks.h"

namespace kiosk {

// field, accessor, listener operation
#define KIOSK_KEYBOARD_ACTIONS(ENTRY) \
  ENTRY(A, A, OnA) ENTRY(B, B, OnB) ENTRY(C, C, OnC) ENTRY(D, D, OnD) ENTRY(E, E, OnE) \
  ENTRY(F, F, OnF) ENTRY(G, G, OnG) ENTRY(H, H, OnH) ENTRY(I, I, OnI) ENTRY(J, J, OnJ) \
  ENTRY(K, K, OnK) ENTRY(L, L, OnL) ENTRY(M, M, OnM) ENTRY(N, N, OnN) ENTRY(O, O, OnO) \
  ENTRY(P, P, OnP) ENTRY(Q, Q, OnQ) ENTRY(R, R, OnR) ENTRY(S, S, OnS) ENTRY(T, T, OnT) \
  ENTRY(U, U, OnU) ENTRY(V, V, OnV) ENTRY(W, W, OnW) ENTRY(X, X, OnX) ENTRY(Y, Y, OnY) \
  ENTRY(Z, Z, OnZ) ENTRY(LSHIFT, LSHIFT, OnLSHIFT) ENTRY(RSHIFT, RSHIFT, OnRSHIFT) ENTRY(TAB, TAB, OnTAB) ENTRY(ALT, ALT, OnALT) \
  ENTRY(ESC, ESC, OnESC) ENTRY(ONE, ONE, OnONE) ENTRY(TWO, TWO, OnTWO) ENTRY(THREE, THREE, OnTHREE) ENTRY(FOUR, FOUR, OnFOUR) \
  ENTRY(FIVE, FIVE, OnFIVE) ENTRY(SIX, SIX, OnSIX) ENTRY(SEVEN, SEVEN, OnSEVEN) ENTRY(EIGHT, EIGHT, OnEIGHT) ENTRY(NINE, NINE, OnNINE) \
  ENTRY(ZERO, ZERO, OnZERO) ENTRY(UP, UP, OnUP) ENTRY(DOWN, DOWN, OnDOWN) ENTRY(LEFT, LEFT, OnLEFT) ENTRY(RIGHT, RIGHT, OnRIGHT) \
  ENTRY(ENTER, ENTER, OnENTER) ENTRY(SPACE, SPACE, OnSPACE) ENTRY(CTRL, CTRL, OnCTRL) ENTRY(mousePos, mousePos, OnMousePos) ENTRY(LMB, LMB, OnLMB) \
  ENTRY(RMB, RMB, OnRMB) ENTRY(MMB, MMB, OnMMB) ENTRY(mouseScroll, mouseScroll, OnMouseScroll)

class Keyboard {
 public:
  using CallbackContext = engine::input::CallbackContext;
  using InputAction = engine::input::InputAction;
  using InputActionMap = engine::input::InputActionMap;

  class IGameplayActions {
   public:
    virtual ~IGameplayActions() = default;
#define KIOSK_DECLARE_OPERATION(field, accessor, op) virtual void op(const CallbackContext& context) = 0;
    KIOSK_KEYBOARD_ACTIONS(KIOSK_DECLARE_OPERATION)
#undef KIOSK_DECLARE_OPERATION
  };

  class GameplayActions {
   public:
    explicit GameplayActions(Keyboard& wrapper) : m_Wrapper(&wrapper) {}
#define KIOSK_DECLARE_ACCESSOR(field, accessor, op) \
  InputAction& accessor() const { return *m_Wrapper->m_Gameplay_##field; }
    KIOSK_KEYBOARD_ACTIONS(KIOSK_DECLARE_ACCESSOR)
#undef KIOSK_DECLARE_ACCESSOR
    InputActionMap& Get() const { return *m_Wrapper->m_Gameplay; }
    void Enable() const { Get().Enable(); }
    void Disable() const { Get().Disable(); }
    bool enabled() const { return Get().Enabled(); }
    operator InputActionMap&() const { return Get(); }
    void AddCallbacks(IGameplayActions* instance) const;
    void RemoveCallbacks(IGameplayActions* instance) const;
    void SetCallbacks(IGameplayActions* instance) const;

   private:
    Keyboard* m_Wrapper;
  };

  // Builds the asset and looks up its maps and actions; a missing one raises InputError.
  Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  virtual ~Keyboard();

  engine::input::InputActionAsset& asset() const { return *asset_; }
  GameplayActions Gameplay() { return GameplayActions(*this); }

  // Forwarded to the asset.
  virtual std::vector<const engine::input::Binding*> bindings() const;
  virtual InputAction* FindAction(std::string_view actionNameOrId, bool throwIfNotFound = false) const;
  virtual int FindBinding(const engine::input::BindingMask& bindingMask, InputAction*& action) const;
  virtual std::optional<engine::input::BindingMask> bindingMask() const;
  virtual void bindingMask(std::optional<engine::input::BindingMask> mask);
  virtual std::optional<std::vector<const engine::input::InputDevice*>> devices() const;
  virtual void devices(std::optional<std::vector<const engine::input::InputDevice*>> list);
  virtual std::vector<std::string> controlSchemes() const;
  virtual bool Contains(const InputAction* action) const;
  virtual void Enable();
  virtual void Disable();
  virtual std::vector<InputAction*> GetEnumerator() const;
  // Destroys the asset; the set and its views must not be used afterwards.
  virtual void Dispose();

 private:
  std::unique_ptr<engine::input::InputActionAsset> asset_;
  InputActionMap* m_Gameplay = nullptr;
  std::unique_ptr<InputActionCallbacks<IGameplayActions>> m_GameplayActionsCallbackInterfaces;
#define KIOSK_DECLARE_FIELD(field, accessor, op) InputAction* m_Gameplay_##field = nullptr;
  KIOSK_KEYBOARD_ACTIONS(KIOSK_DECLARE_FIELD)
#undef KIOSK_DECLARE_FIELD
};

}  // namespace kiosk
