// Input actions: assets built from JSON text, holding named maps of named actions, each bound
// to control paths, and the events those actions report.
//
//   auto asset = engine::input::InputActionAsset::FromJson(text);
//   engine::input::InputActionMap& gameplay = asset->FindMap("Gameplay");   // InputError if absent
//   engine::input::InputAction& move = gameplay.FindAction("Move");
//   move.performed().Add([](const engine::input::CallbackContext& context) {
//     glm::vec2 stick = context.ReadValue<glm::vec2>();
//   });
//   gameplay.Enable();                                  // events flow from the next input update
//
// Event rules (no interactions or processors):
//   Button       the bound button reaches the press point: started, then performed; while it
//                is held nothing more; back at the release point: canceled.
//   Value        leaves rest: started, then performed with its value; each further change away
//                from rest: performed; back to rest: canceled.
//   PassThrough  every change of the value: performed, press and release alike; never started
//                or canceled.
// Disabling a map reports canceled at once for its pressed Button and off-rest Value actions.
// What is held when the scene changes is dropped first (InputSystem::DropHeld): those actions
// go back to rest without a report, so a map disabled with its scene reports nothing for them.
// Enabling a map: an action with initialStateCheck reports what it finds at the next update;
// a Button action without it whose button is held at enabling reports nothing for that hold,
// not even its release. With several bound controls an action follows the one of largest
// magnitude.
//
// Lifetime and threading: an asset owns its maps and actions (stable addresses) and registers
// with the InputSystem while it lives. Handlers stay on the actions across disabling and
// enabling. Main thread only; handlers are called inside the input update, or inside
// Disable(). An exception escaping a handler is logged and the other handlers still run.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::input {

struct Control;
class InputDevice;
class InputAction;
class InputActionMap;
class InputActionAsset;

// A bad asset text, a missing map or action, an unknown control, a value read as the wrong type.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ActionType { kButton, kValue, kPassThrough };
enum class ActionPhase { kStarted, kPerformed, kCanceled };

class CallbackContext {
 public:
  CallbackContext(const InputAction& action, ActionPhase phase, glm::vec2 value, int dimensions)
      : action_(action), phase_(phase), value_(value), dimensions_(dimensions) {}

  const InputAction& Action() const { return action_; }
  ActionPhase Phase() const { return phase_; }
  // float for a button, axis or trigger; glm::vec2 for a stick, pointer position or scroll.
  // The other type raises InputError.
  template <typename T>
  T ReadValue() const;

 private:
  const InputAction& action_;
  ActionPhase phase_;
  glm::vec2 value_;
  int dimensions_;  // 1: a float in x; 2: a 2D vector
};

template <>
float CallbackContext::ReadValue<float>() const;
template <>
glm::vec2 CallbackContext::ReadValue<glm::vec2>() const;

// One of an action's events: a list of handlers called in the order they were added.
class ActionEvent {
 public:
  using Handler = std::function<void(const CallbackContext&)>;
  using HandlerId = int;

  HandlerId Add(Handler handler);
  void Remove(HandlerId id);  // an unknown id: nothing
  std::size_t size() const { return handlers_.size(); }
  // Calls the handlers present when each one's turn comes; stops once `alive` turns false.
  void Dispatch(const CallbackContext& context, const bool& alive) const;

 private:
  std::vector<std::pair<HandlerId, Handler>> handlers_;
  HandlerId next_id_ = 1;
};

struct Binding {
  std::string id;
  std::string path;    // "<Gamepad>/leftStick"; empty binds nothing
  std::string layout;  // "Gamepad"
  std::string control;  // "leftStick"
  std::string action;  // the action's name
};

// Picks bindings: each field that is not empty must equal the binding's.
struct BindingMask {
  std::string path;
  std::string action;
  bool Matches(const Binding& binding) const;
};

class InputAction {
 public:
  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Id() const { return id_; }
  ActionType Type() const { return type_; }
  const std::string& ExpectedControlType() const { return expected_control_type_; }
  bool InitialStateCheck() const { return initial_state_check_; }
  const std::vector<const Binding*>& Bindings() const { return bindings_; }
  InputActionMap& Map() const { return map_; }
  bool Enabled() const;

  ActionEvent& Started() { return started_; }
  ActionEvent& Performed() { return performed_; }
  ActionEvent& Canceled() { return canceled_; }

  // The current value of the bound control of largest magnitude (zero when none is bound).
  template <typename T>
  T ReadValue() const;
  // Pressed (Button), away from rest (Value); always false for PassThrough.
  bool IsInProgress() const { return active_; }

 private:
  friend class InputActionMap;
  friend class InputActionAsset;
  friend class InputSystem;

  struct Sample {
    glm::vec2 value{0.0f, 0.0f};
    int dimensions = 1;
    const Control* control = nullptr;  // null: nothing bound or connected
    bool at_rest = true;               // the control is at rest, or read as at rest
  };

  InputAction(InputActionMap& map, std::string name, std::string id, ActionType type,
              std::string expected_control_type, bool initial_state_check);
  bool BindsTo(const Control& control) const;
  Sample Read() const;
  void OnMapEnabled();
  bool OnMapDisabled();  // false when a handler destroyed the asset
  // Follows controls that the input system has just dropped back to rest, reporting nothing.
  void OnHeldDropped();
  // Applies this action's event rule to the state of its controls; false when the asset was
  // destroyed by a handler.
  bool Evaluate();
  bool Report(ActionPhase phase, const Sample& sample);
  bool StartAndPerform(const Sample& sample);

  InputActionMap& map_;
  std::string name_;
  std::string id_;
  ActionType type_;
  std::string expected_control_type_;
  bool initial_state_check_;
  std::vector<const Binding*> bindings_;
  ActionEvent started_;
  ActionEvent performed_;
  ActionEvent canceled_;

  bool active_ = false;               // Button: pressed; Value: away from rest
  bool held_at_enable_ = false;       // Button: ignore this hold
  std::optional<glm::vec2> baseline_; // Value, PassThrough: value to ignore until it changes
  glm::vec2 last_value_{0.0f, 0.0f};
  int dimensions_ = 1;  // 2 when the first binding is a 2D control
};

template <>
float InputAction::ReadValue<float>() const;
template <>
glm::vec2 InputAction::ReadValue<glm::vec2>() const;

class InputActionMap {
 public:
  InputActionMap(const InputActionMap&) = delete;
  InputActionMap& operator=(const InputActionMap&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Id() const { return id_; }
  InputActionAsset& Asset() const { return asset_; }
  const std::vector<std::unique_ptr<InputAction>>& Actions() const { return actions_; }
  const std::vector<std::unique_ptr<Binding>>& Bindings() const { return bindings_; }
  // By name; a missing one raises InputError.
  InputAction& FindAction(std::string_view name) const;

  void Enable();
  void Disable();
  bool Enabled() const { return enabled_; }

 private:
  friend class InputActionAsset;
  friend class InputSystem;

  InputActionMap(InputActionAsset& asset, std::string name, std::string id)
      : asset_(asset), name_(std::move(name)), id_(std::move(id)) {}

  InputActionAsset& asset_;
  std::string name_;
  std::string id_;
  std::vector<std::unique_ptr<InputAction>> actions_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  bool enabled_ = false;
  bool initial_check_pending_ = false;
};

class InputActionAsset {
 public:
  // Builds an asset from its JSON text: "name", "maps" (each "name", "id", "actions",
  // "bindings"), "controlSchemes". Bad JSON, an unknown action type, a binding to an unknown
  // action or control, a duplicate name, and composite bindings, interactions or processors
  // (which this input system does not offer) raise InputError. Every map starts disabled.
  static std::unique_ptr<InputActionAsset> FromJson(std::string_view text);
  ~InputActionAsset();
  InputActionAsset(const InputActionAsset&) = delete;
  InputActionAsset& operator=(const InputActionAsset&) = delete;

  const std::string& Name() const { return name_; }
  const std::vector<std::unique_ptr<InputActionMap>>& Maps() const { return maps_; }
  // By name; a missing one raises InputError.
  InputActionMap& FindMap(std::string_view name) const;
  // By action name, "map/action" or id; a missing one: null, or InputError when asked for.
  InputAction* FindAction(std::string_view name_or_id, bool throw_if_not_found = false) const;
  // Every binding of every map, in map order.
  std::vector<const Binding*> Bindings() const;
  // Every action of every map, in map order.
  std::vector<InputAction*> Actions() const;
  bool Contains(const InputAction* action) const;
  // Index (in Bindings() order) of the first binding the mask picks, or -1; `action` gets that
  // binding's action (null when none).
  int FindBinding(const BindingMask& mask, InputAction*& action) const;
  // Optional binding mask: when set, only the bindings it picks drive the actions.
  const std::optional<BindingMask>& binding_mask() const { return binding_mask_; }
  void SetBindingMask(std::optional<BindingMask> mask) { binding_mask_ = std::move(mask); }
  // Optional device list: when set, only these devices drive the actions.
  const std::optional<std::vector<const InputDevice*>>& Devices() const { return devices_; }
  void SetDevices(std::optional<std::vector<const InputDevice*>> devices) {
    devices_ = std::move(devices);
  }
  // Control-scheme names; this input system's texts carry none.
  const std::vector<std::string>& ControlSchemes() const { return control_schemes_; }
  // Whether `binding` may drive its action from `device` under the mask and device list.
  bool Admits(const Binding& binding, const InputDevice& device) const;

  void Enable();   // every map
  void Disable();  // every map

 private:
  friend class InputAction;
  friend class InputSystem;

  InputActionAsset();

  std::string name_;
  std::vector<std::unique_ptr<InputActionMap>> maps_;
  std::shared_ptr<bool> alive_;  // false once destroyed; checked after each handler call
  std::optional<BindingMask> binding_mask_;
  std::optional<std::vector<const InputDevice*>> devices_;
  std::vector<std::string> control_schemes_;
};

}  // namespace engine::input
