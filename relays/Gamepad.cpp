/*
 * Builds the gamepad action set from its JSON text and keeps raw pointers to the maps and actions
 * inside it, so the header's accessors need no search by name. The constructor parses, then looks
 * up, then hands the found actions to two listener tables that pair an action with one interface
 * operation. The views pass listener changes to those tables, and the other methods forward to
 * asset_, which is null after Dispose().
 */
#include "relays/Gamepad.h"

#include "relays/InputActionAssets.h"

namespace kiosk {

Gamepad::Gamepad() {
  // Has to come first: the map and action pointers taken below point into this asset and are valid
  // only while asset_ holds it.
  asset_ = engine::input::InputActionAsset::FromJson(InputActionAssets::Gamepad);
  m_Gameplay = &asset_->FindMap("Gameplay");
// #field turns the macro entry into the lookup text, so the first argument of an entry must be the
// action's name in the JSON: entry x looks up "x" and fills m_Gameplay_x.
#define KIOSK_LOOK_UP(field, accessor, op) m_Gameplay_##field = &m_Gameplay->FindAction(#field);
  KIOSK_GAMEPAD_ACTIONS(KIOSK_LOOK_UP)
#undef KIOSK_LOOK_UP
  m_Newactionmap = &asset_->FindMap("New action map");
  m_Newactionmap_Newaction = &m_Newactionmap->FindAction("New action");
  // A slot receives the pointer's value at this moment, so the tables can only be built after the
  // lookups; built earlier, they would hold null actions. The same macro list drives both, which
  // keeps action and operation paired.
  m_GameplayActionsCallbackInterfaces = std::make_unique<InputActionCallbacks<IGameplayActions>>(
      std::vector<InputActionCallbacks<IGameplayActions>::Slot>{
#define KIOSK_SLOT(field, accessor, op) {m_Gameplay_##field, &IGameplayActions::op},
          KIOSK_GAMEPAD_ACTIONS(KIOSK_SLOT)
#undef KIOSK_SLOT
      });
  m_NewactionmapActionsCallbackInterfaces =
      std::make_unique<InputActionCallbacks<INewactionmapActions>>(
          std::vector<InputActionCallbacks<INewactionmapActions>::Slot>{
              {m_Newactionmap_Newaction, &INewactionmapActions::OnNewaction}});
}

// Members die in reverse order of declaration, so both listener tables go before asset_, the order
// Dispose() uses too.
Gamepad::~Gamepad() = default;

// The view is const, yet the set behind m_Wrapper is not, so listeners can be changed through a
// temporary such as input.Gameplay().
void Gamepad::GameplayActions::AddCallbacks(IGameplayActions* instance) const {
  m_Wrapper->m_GameplayActionsCallbackInterfaces->Add(instance);
}
void Gamepad::GameplayActions::RemoveCallbacks(IGameplayActions* instance) const {
  m_Wrapper->m_GameplayActionsCallbackInterfaces->Remove(instance);
}
void Gamepad::GameplayActions::SetCallbacks(IGameplayActions* instance) const {
  m_Wrapper->m_GameplayActionsCallbackInterfaces->Set(instance);
}
void Gamepad::NewactionmapActions::AddCallbacks(INewactionmapActions* instance) const {
  m_Wrapper->m_NewactionmapActionsCallbackInterfaces->Add(instance);
}
void Gamepad::NewactionmapActions::RemoveCallbacks(INewactionmapActions* instance) const {
  m_Wrapper->m_NewactionmapActionsCallbackInterfaces->Remove(instance);
}
void Gamepad::NewactionmapActions::SetCallbacks(INewactionmapActions* instance) const {
  m_Wrapper->m_NewactionmapActionsCallbackInterfaces->Set(instance);
}

std::vector<const engine::input::Binding*> Gamepad::bindings() const { return asset_->Bindings(); }
Gamepad::InputAction* Gamepad::FindAction(std::string_view actionNameOrId, bool throwIfNotFound) const {
  return asset_->FindAction(actionNameOrId, throwIfNotFound);
}
// `action` is a reference to the caller's pointer, which lets the asset write its result there
// beside the returned int.
int Gamepad::FindBinding(const engine::input::BindingMask& bindingMask, InputAction*& action) const {
  return asset_->FindBinding(bindingMask, action);
}
std::optional<engine::input::BindingMask> Gamepad::bindingMask() const { return asset_->binding_mask(); }
// Shares its name with the getter and is chosen by its argument; an empty optional is passed on as
// it is.
void Gamepad::bindingMask(std::optional<engine::input::BindingMask> mask) {
  asset_->SetBindingMask(std::move(mask));
}
std::optional<std::vector<const engine::input::InputDevice*>> Gamepad::devices() const {
  return asset_->Devices();
}
void Gamepad::devices(std::optional<std::vector<const engine::input::InputDevice*>> list) {
  asset_->SetDevices(std::move(list));
}
std::vector<std::string> Gamepad::controlSchemes() const { return asset_->ControlSchemes(); }
bool Gamepad::Contains(const InputAction* action) const { return asset_->Contains(action); }
// Addresses the whole asset, while Gameplay().Enable() addresses that one map.
void Gamepad::Enable() { asset_->Enable(); }
void Gamepad::Disable() { asset_->Disable(); }
std::vector<Gamepad::InputAction*> Gamepad::GetEnumerator() const { return asset_->Actions(); }
// The tables hold pointers to the asset's actions, so they are released before it. A second call
// finds three empty pointers and does nothing.
void Gamepad::Dispose() {
  m_GameplayActionsCallbackInterfaces.reset();
  m_NewactionmapActionsCallbackInterfaces.reset();
  asset_.reset();
}

}  // namespace kiosk
