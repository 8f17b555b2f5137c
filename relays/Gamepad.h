// The gamepad input action set: the asset built from the gamepad text (map "Gameplay" with 16
// actions on the buttons, triggers and sticks of any gamepad, and the unused map
// "New action map"), with named access to its maps and actions.
//
//   Gamepad input;                                   // builds the asset; map disabled
//   input.Gameplay().a().canceled().Add([this](const auto&) { ButtonUp("A"); });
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
#define KIOSK_GAMEPAD_ACTIONS(ENTRY)                                     \
  ENTRY(Move, Move, OnMove) ENTRY(Aim, Aim, OnAim) ENTRY(x, x, OnX) ENTRY(a, a, OnA) \
  ENTRY(b, b, OnB) ENTRY(y, y, OnY) ENTRY(rightTrigger, rightTrigger, OnRightTrigger) \
  ENTRY(leftTrigger, leftTrigger, OnLeftTrigger) ENTRY(rightButton, rightButton, OnRightButton) \
  ENTRY(leftButton, leftButton, OnLeftButton) ENTRY(LeftDPad, LeftDPad, OnLeftDPad) \
  ENTRY(RightDPad, RightDPad, OnRightDPad) ENTRY(UpDPad, UpDPad, OnUpDPad) \
  ENTRY(DownDPad, DownDPad, OnDownDPad) ENTRY(Select, Select, OnSelect) ENTRY(Start, Start, OnStart)

class Gamepad {
 public:
  using CallbackContext = engine::input::CallbackContext;
  using InputAction = engine::input::InputAction;
  using InputActionMap = engine::input::InputActionMap;

  class IGameplayActions {
   public:
    virtual ~IGameplayActions() = default;
#define KIOSK_DECLARE_OPERATION(field, accessor, op) virtual void op(const CallbackContext& context) = 0;
    KIOSK_GAMEPAD_ACTIONS(KIOSK_DECLARE_OPERATION)
#undef KIOSK_DECLARE_OPERATION
  };

  class INewactionmapActions {
   public:
    virtual ~INewactionmapActions() = default;
    virtual void OnNewaction(const CallbackContext& context) = 0;
  };

  class GameplayActions {
   public:
    explicit GameplayActions(Gamepad& wrapper) : m_Wrapper(&wrapper) {}
#define KIOSK_DECLARE_ACCESSOR(field, accessor, op) \
  InputAction& accessor() const { return *m_Wrapper->m_Gameplay_##field; }
    KIOSK_GAMEPAD_ACTIONS(KIOSK_DECLARE_ACCESSOR)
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
    Gamepad* m_Wrapper;
  };

  class NewactionmapActions {
   public:
    explicit NewactionmapActions(Gamepad& wrapper) : m_Wrapper(&wrapper) {}
    InputAction& Newaction() const { return *m_Wrapper->m_Newactionmap_Newaction; }
    InputActionMap& Get() const { return *m_Wrapper->m_Newactionmap; }
    void Enable() const { Get().Enable(); }
    void Disable() const { Get().Disable(); }
    bool enabled() const { return Get().Enabled(); }
    operator InputActionMap&() const { return Get(); }
    void AddCallbacks(INewactionmapActions* instance) const;
    void RemoveCallbacks(INewactionmapActions* instance) const;
    void SetCallbacks(INewactionmapActions* instance) const;

   private:
    Gamepad* m_Wrapper;
  };

  // Builds the asset and looks up its maps and actions; a missing one raises InputError.
  Gamepad();
  Gamepad(const Gamepad&) = delete;
  Gamepad& operator=(const Gamepad&) = delete;
  virtual ~Gamepad();

  engine::input::InputActionAsset& asset() const { return *asset_; }
  GameplayActions Gameplay() { return GameplayActions(*this); }
  NewactionmapActions Newactionmap() { return NewactionmapActions(*this); }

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
  KIOSK_GAMEPAD_ACTIONS(KIOSK_DECLARE_FIELD)
#undef KIOSK_DECLARE_FIELD
  InputActionMap* m_Newactionmap = nullptr;
  std::unique_ptr<InputActionCallbacks<INewactionmapActions>> m_NewactionmapActionsCallbackInterfaces;
  InputAction* m_Newactionmap_Newaction = nullptr;
};

}  // namespace kiosk
