#include "relays/Keyboard.h"

#include "relays/InputActionAssets.h"

namespace kiosk {

Keyboard::Keyboard() {
  asset_ = engine::input::InputActionAsset::FromJson(InputActionAssets::Keyboard);
  m_Gameplay = &asset_->FindMap("Gameplay");
#define KIOSK_LOOK_UP(field, accessor, op) m_Gameplay_##field = &m_Gameplay->FindAction(#field);
  KIOSK_KEYBOARD_ACTIONS(KIOSK_LOOK_UP)
#undef KIOSK_LOOK_UP
  m_GameplayActionsCallbackInterfaces = std::make_unique<InputActionCallbacks<IGameplayActions>>(
      std::vector<InputActionCallbacks<IGameplayActions>::Slot>{
#define KIOSK_SLOT(field, accessor, op) {m_Gameplay_##field, &IGameplayActions::op},
          KIOSK_KEYBOARD_ACTIONS(KIOSK_SLOT)
#undef KIOSK_SLOT
      });
}

Keyboard::~Keyboard() = default;

void Keyboard::GameplayActions::AddCallbacks(IGameplayActions* instance) const {
  m_Wrapper->m_GameplayActionsCallbackInterfaces->Add(instance);
}
void Keyboard::GameplayActions::RemoveCallbacks(IGameplayActions* instance) const {
  m_Wrapper->m_GameplayActionsCallbackInterfaces->Remove(instance);
}
void Keyboard::GameplayActions::SetCallbacks(IGameplayActions* instance) const {
  m_Wrapper->m_GameplayActionsCallbackInterfaces->Set(instance);
}

std::vector<const engine::input::Binding*> Keyboard::bindings() const { return asset_->Bindings(); }
Keyboard::InputAction* Keyboard::FindAction(std::string_view actionNameOrId, bool throwIfNotFound) const {
  return asset_->FindAction(actionNameOrId, throwIfNotFound);
}
int Keyboard::FindBinding(const engine::input::BindingMask& bindingMask, InputAction*& action) const {
  return asset_->FindBinding(bindingMask, action);
}
std::optional<engine::input::BindingMask> Keyboard::bindingMask() const { return asset_->binding_mask(); }
void Keyboard::bindingMask(std::optional<engine::input::BindingMask> mask) {
  asset_->SetBindingMask(std::move(mask));
}
std::optional<std::vector<const engine::input::InputDevice*>> Keyboard::devices() const {
  return asset_->Devices();
}
void Keyboard::devices(std::optional<std::vector<const engine::input::InputDevice*>> list) {
  asset_->SetDevices(std::move(list));
}
std::vector<std::string> Keyboard::controlSchemes() const { return asset_->ControlSchemes(); }
bool Keyboard::Contains(const InputAction* action) const { return asset_->Contains(action); }
void Keyboard::Enable() { asset_->Enable(); }
void Keyboard::Disable() { asset_->Disable(); }
std::vector<Keyboard::InputAction*> Keyboard::GetEnumerator() const { return asset_->Actions(); }
void Keyboard::Dispose() {
  m_GameplayActionsCallbackInterfaces.reset();
  asset_.reset();
}

}  // namespace kiosk
