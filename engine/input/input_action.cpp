#include "engine/input/input_action.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/input/input_device.h"
#include "engine/input/input_system.h"
#include "engine/core/log.h"

namespace engine::input {
namespace {

using nlohmann::json;

// Reduces a value to a strength without sign, for comparison with the press and release points:
// (0.6, 0.8) gives 1.0 and a float of -0.7 gives 0.7.
float ValueOf(const glm::vec2& value, int dimensions) {
  return dimensions == 2 ? glm::length(value) : std::fabs(value.x);
}

std::string RequireString(const json& object, const char* key, const std::string& where) {
  // On JSON that is not an object, find() returns end(), so a stray number in a list ends in this
  // InputError as well.
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw InputError(where + ": \"" + key + "\" must be a string");
  }
  return it->get<std::string>();
}

// A missing key and an empty string give the same result; a value of another type, null included,
// is an error.
std::string OptionalString(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (!it->is_string()) throw InputError(where + ": \"" + key + "\" must be a string");
  return it->get<std::string>();
}

// Returns a reference into `object`, which must outlive the caller's loop over it.
const json& RequireArray(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_array()) {
    throw InputError(where + ": \"" + key + "\" must be an array");
  }
  return *it;
}

bool OptionalBool(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) return false;
  if (!it->is_boolean()) throw InputError(where + ": \"" + key + "\" must be true or false");
  return it->get<bool>();
}

// This input system has no interactions, processors or composites; a text that asks for one
// is refused rather than quietly behaving otherwise than it says.
void RefuseUnsupported(const json& object, const std::string& where) {
  for (const char* key : {"interactions", "processors"}) {
    // An empty string asks for nothing and is accepted, so a text may carry these keys unused.
    if (!OptionalString(object, key, where).empty()) {
      throw InputError(where + ": \"" + key + "\" are not supported");
    }
  }
  for (const char* key : {"isComposite", "isPartOfComposite"}) {
    if (OptionalBool(object, key, where)) {
      throw InputError(where + ": composite bindings are not supported");
    }
  }
}

ActionType ParseType(const std::string& type, const std::string& where) {
  if (type == "Button") return ActionType::kButton;
  if (type == "Value") return ActionType::kValue;
  if (type == "PassThrough") return ActionType::kPassThrough;
  throw InputError(where + ": unknown action type \"" + type + "\"");
}

// "<Gamepad>/dpad/up" into layout "Gamepad" and control "dpad/up"; checks that both exist.
void ParsePath(Binding& binding, const std::string& where) {
  // A binding without a path is legal; its layout and control stay empty.
  if (binding.path.empty()) return;
  const std::string& path = binding.path;
  size_t close = path.find('>');
  // The size test comes before path[close + 1], so a path that ends at '>' is refused without
  // reading past its end.
  if (path.front() != '<' || close == std::string::npos || close + 1 >= path.size() ||
      path[close + 1] != '/') {
    throw InputError(where + ": bad control path \"" + path + "\"");
  }
  // In "<Gamepad>/dpad/up" the '>' is at index 8: 7 characters from index 1 give the layout, and
  // everything from index 10 gives the control.
  binding.layout = path.substr(1, close - 1);
  binding.control = path.substr(close + 2);
  auto controls = ControlsOfLayout(binding.layout);
  bool known = std::any_of(controls.begin(), controls.end(),
                           [&](const ControlInfo& info) { return info.path == binding.control; });
  if (!known) throw InputError(where + ": no control \"" + path + "\"");
}

// FromJson calls this after ParsePath has found the control, so its bindings get their kind from
// the loop.
ControlKind KindOf(const Binding& binding) {
  for (const ControlInfo& info : ControlsOfLayout(binding.layout)) {
    if (info.path == binding.control) return info.kind;
  }
  return ControlKind::kButton;
}

}  // namespace

// --- CallbackContext ---

template <>
float CallbackContext::ReadValue<float>() const {
  // The action's dimensions decide, not the control being read, so a handler sees one type for the
  // action whichever binding is active.
  if (dimensions_ != 1) {
    throw InputError("action \"" + action_.Name() + "\" has a 2D value, not a float");
  }
  return value_.x;
}

template <>
glm::vec2 CallbackContext::ReadValue<glm::vec2>() const {
  if (dimensions_ != 2) {
    throw InputError("action \"" + action_.Name() + "\" has a float value, not a 2D vector");
  }
  return value_;
}

// --- ActionEvent ---

ActionEvent::HandlerId ActionEvent::Add(Handler handler) {
  // Ids count upwards and are not reused, so a stale id cannot remove or call a handler added
  // later.
  HandlerId id = next_id_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

void ActionEvent::Remove(HandlerId id) {
  std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

void ActionEvent::Dispatch(const CallbackContext& context, const bool& alive) const {
  // Handlers may add or remove handlers while this runs, which would invalidate iterators into
  // handlers_. A list of ids is therefore taken first and each id is looked up again at its turn;
  // a handler added meanwhile waits for the next event.
  std::vector<HandlerId> ids;
  ids.reserve(handlers_.size());
  for (const auto& entry : handlers_) ids.push_back(entry.first);
  for (HandlerId id : ids) {
    // Must come before handlers_ is touched: when an earlier handler destroyed the asset, this
    // event went with it.
    if (!alive) return;
    auto it = std::find_if(handlers_.begin(), handlers_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == handlers_.end()) continue;  // removed by an earlier handler
    // Called through a copy, because a handler that removes itself would otherwise destroy the
    // function while it runs.
    Handler handler = it->second;
    try {
      handler(context);
    } catch (const std::exception& error) {
      Log::Exception(error);
    }
  }
}

// --- InputAction ---

InputAction::InputAction(InputActionMap& map, std::string name, std::string id, ActionType type,
                         std::string expected_control_type, bool initial_state_check)
    : map_(map),
      name_(std::move(name)),
      id_(std::move(id)),
      type_(type),
      expected_control_type_(std::move(expected_control_type)),
      initial_state_check_(initial_state_check) {}

bool InputAction::Enabled() const { return map_.Enabled(); }

// Tells whether a control may drive this action, whatever its value and whether or not the map is
// enabled.
bool InputAction::BindsTo(const Control& control) const {
  for (const Binding* binding : bindings_) {
    if (binding->control == control.info->path && binding->layout == control.device->Layout() &&
        map_.Asset().Admits(*binding, *control.device)) {
      return true;
    }
  }
  return false;
}

InputAction::Sample InputAction::Read() const {
  Sample best;
  best.dimensions = dimensions_;
  float best_magnitude = -1.0f;
  for (const auto& device : InputSystem::Instance().Devices()) {
    for (const Binding* binding : bindings_) {
      if (binding->layout != device->Layout()) continue;
      if (!map_.Asset().Admits(*binding, *device)) continue;
      const Control* control = device->FindControl(binding->control);
      if (control == nullptr) continue;
      // A control held across a scene change reads as at rest until it is let go.
      float magnitude = control->dropped ? 0.0f : control->Magnitude();
      if (magnitude > best_magnitude) {
        best_magnitude = magnitude;
        best.control = control;
        best.value = control->dropped ? glm::vec2(0.0f) : control->value;
        best.at_rest = control->dropped || control->AtRest();
      }
    }
  }
  if (dimensions_ == 1) best.value.y = 0.0f;
  return best;
}

template <>
float InputAction::ReadValue<float>() const {
  // The context is built just for its type check; ReadValue does not look at the phase. The
  // controls are read afresh, even while the map is disabled.
  return CallbackContext(*this, ActionPhase::kPerformed, Read().value, dimensions_)
      .ReadValue<float>();
}

template <>
glm::vec2 InputAction::ReadValue<glm::vec2>() const {
  return CallbackContext(*this, ActionPhase::kPerformed, Read().value, dimensions_)
      .ReadValue<glm::vec2>();
}

// Returns false only when the asset was destroyed. If a started handler disables the map,
// performed is skipped and the result is still true.
bool InputAction::StartAndPerform(const Sample& sample) {
  // A started handler that disables the map has already reported canceled.
  return Report(ActionPhase::kStarted, sample) &&
         (!map_.Enabled() || Report(ActionPhase::kPerformed, sample));
}

bool InputAction::Report(ActionPhase phase, const Sample& sample) {
  // Holds its own share of the flag, so it can still be read after a handler has destroyed the
  // asset and this action.
  std::shared_ptr<bool> alive = map_.Asset().alive_;
  CallbackContext context(*this, phase, sample.value, dimensions_);
  switch (phase) {
    case ActionPhase::kStarted: started_.Dispatch(context, *alive); break;
    case ActionPhase::kPerformed: performed_.Dispatch(context, *alive); break;
    case ActionPhase::kCanceled: canceled_.Dispatch(context, *alive); break;
  }
  return *alive;
}

// Clears what an earlier enabling left behind, then notes the present state so that Evaluate can
// tell old input from new.
void InputAction::OnMapEnabled() {
  active_ = false;
  held_at_enable_ = false;
  baseline_.reset();
  last_value_ = glm::vec2(0.0f);
  Sample now = Read();
  // With all state cleared, a control that is already pressed or moved counts as new at the next
  // evaluation.
  if (initial_state_check_) return;  // the next update reports what it finds
  switch (type_) {
    case ActionType::kButton:
      held_at_enable_ = ValueOf(now.value, dimensions_) >= kPressPoint;
      break;
    case ActionType::kValue:
      // A stick already held at (0.5, 0) stays silent until its value differs from this one.
      baseline_ = now.value;
      break;
    case ActionType::kPassThrough:
      // Makes the current value the one to compare with, so that only a later change is reported.
      last_value_ = now.value;
      break;
  }
}

bool InputAction::OnMapDisabled() {
  // State is cleared before the report, so a canceled handler already sees IsInProgress() as
  // false.
  bool was_active = active_;
  active_ = false;
  held_at_enable_ = false;
  baseline_.reset();
  last_value_ = glm::vec2(0.0f);
  if (!was_active || type_ == ActionType::kPassThrough) return true;
  // Canceled carries an empty Sample, so handlers read zero rather than the last value.
  return Report(ActionPhase::kCanceled, Sample{});
}

void InputAction::OnHeldDropped() {
  Sample now = Read();
  switch (type_) {
    case ActionType::kButton:
      if (ValueOf(now.value, dimensions_) <= kReleasePoint) {
        active_ = false;
        held_at_enable_ = false;
      }
      break;
    case ActionType::kValue:
      if (now.at_rest) {
        active_ = false;
        baseline_.reset();
        last_value_ = glm::vec2(0.0f);
      }
      break;
    case ActionType::kPassThrough:
      last_value_ = now.value;  // the let-go of a dropped hold is no change either
      break;
  }
}

bool InputAction::Evaluate() {
  Sample now = Read();
  switch (type_) {
    case ActionType::kButton: {
      float value = ValueOf(now.value, dimensions_);
      if (held_at_enable_) {
        if (value <= kReleasePoint) held_at_enable_ = false;
        return true;
      }
      if (!active_ && value >= kPressPoint) {
        active_ = true;
        return StartAndPerform(now);
      }
      if (active_ && value <= kReleasePoint) {
        active_ = false;
        return Report(ActionPhase::kCanceled, Sample{});
      }
      return true;
    }
    case ActionType::kValue: {
      if (baseline_) {
        if (now.value == *baseline_) return true;
        baseline_.reset();
      }
      const bool at_rest = now.at_rest;
      if (!active_) {
        if (at_rest) return true;
        active_ = true;
        last_value_ = now.value;
        return StartAndPerform(now);
      }
      if (at_rest) {
        active_ = false;
        last_value_ = glm::vec2(0.0f);
        return Report(ActionPhase::kCanceled, Sample{});
      }
      if (now.value == last_value_) return true;
      last_value_ = now.value;
      return Report(ActionPhase::kPerformed, now);
    }
    case ActionType::kPassThrough:
      if (now.value == last_value_) return true;
      last_value_ = now.value;
      return Report(ActionPhase::kPerformed, now);
  }
  return true;
}

// --- InputActionMap ---

InputAction& InputActionMap::FindAction(std::string_view name) const {
  for (const auto& action : actions_) {
    if (action->Name() == name) return *action;
  }
  throw InputError("no action \"" + std::string(name) + "\" in map \"" + name_ + "\"");
}

void InputActionMap::Enable() {
  // Enabling twice must not take a second snapshot, which would make a press in progress look like
  // an old hold.
  if (enabled_) return;
  enabled_ = true;
  for (const auto& action : actions_) action->OnMapEnabled();
  initial_check_pending_ = true;
  InputSystem::Instance().ScheduleInitialCheck();
}

void InputActionMap::Disable() {
  if (!enabled_) return;
  // Cleared before the handlers run: StartAndPerform relies on it to skip performed, and a nested
  // Disable() returns at once.
  enabled_ = false;
  initial_check_pending_ = false;
  for (const auto& action : actions_) {
    // This map and actions_ are gone by now, so the loop must not continue.
    if (!action->OnMapDisabled()) return;  // a handler destroyed the asset
  }
}

// --- InputActionAsset ---

InputActionAsset::InputActionAsset() : alive_(std::make_shared<bool>(true)) {
  InputSystem::Instance().Register(this);
}

InputActionAsset::~InputActionAsset() {
  *alive_ = false;
  // Leaves the input system before the members are destroyed, as it was given a raw pointer to
  // this asset.
  InputSystem::Instance().Unregister(this);
}

// Reads each map's actions before its bindings, because bindings name their action. Any error
// throws, and the unique_ptr then destroys the half-built asset, which also unregisters it.
std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(std::string_view text) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& error) {
    // Turns the JSON library's exception into InputError, so callers have a single type to catch
    // for bad text.
    throw InputError(std::string("input action asset: ") + error.what());
  }
  if (!root.is_object()) throw InputError("input action asset: not a JSON object");
  // The constructor is private, which rules out make_unique; it also registers the asset, still
  // empty at this point.
  std::unique_ptr<InputActionAsset> asset(new InputActionAsset());
  asset->name_ = OptionalString(root, "name", "input action asset");
  const std::string where_asset = "input action asset \"" + asset->name_ + "\"";
  for (const json& map_json : RequireArray(root, "maps", where_asset)) {
    std::string map_name = RequireString(map_json, "name", where_asset + " map");
    const std::string where_map = where_asset + " map \"" + map_name + "\"";
    if (std::any_of(asset->maps_.begin(), asset->maps_.end(),
                    [&](const auto& map) { return map->Name() == map_name; })) {
      throw InputError(where_map + ": the name is used twice");
    }
    auto map = std::unique_ptr<InputActionMap>(new InputActionMap(
        *asset, map_name, OptionalString(map_json, "id", where_map)));
    for (const json& action_json : RequireArray(map_json, "actions", where_map)) {
      std::string name = RequireString(action_json, "name", where_map + " action");
      const std::string where = where_map + " action \"" + name + "\"";
      // Action names must be unique within their map only; two maps may each have a "Move".
      if (std::any_of(map->actions_.begin(), map->actions_.end(),
                      [&](const auto& action) { return action->Name() == name; })) {
        throw InputError(where + ": the name is used twice");
      }
      RefuseUnsupported(action_json, where);
      map->actions_.push_back(std::unique_ptr<InputAction>(new InputAction(
          *map, name, OptionalString(action_json, "id", where),
          ParseType(RequireString(action_json, "type", where), where),
          OptionalString(action_json, "expectedControlType", where),
          OptionalBool(action_json, "initialStateCheck", where))));
    }
    // Unlike "maps" and "actions", this list may be absent, which leaves the actions unbound.
    if (map_json.contains("bindings")) {
      for (const json& binding_json : RequireArray(map_json, "bindings", where_map)) {
        auto binding = std::make_unique<Binding>();
        binding->action = RequireString(binding_json, "action", where_map + " binding");
        const std::string where = where_map + " binding of \"" + binding->action + "\"";
        binding->id = OptionalString(binding_json, "id", where);
        binding->path = OptionalString(binding_json, "path", where);
        RefuseUnsupported(binding_json, where);
        if (!OptionalString(binding_json, "groups", where).empty()) {
          throw InputError(where + ": binding groups are not supported");
        }
        ParsePath(*binding, where);
        InputAction* action = nullptr;
        for (const auto& candidate : map->actions_) {
          if (candidate->Name() == binding->action) action = candidate.get();
        }
        if (action == nullptr) throw InputError(where + ": the map has no such action");
        // The first binding fixes whether the action is a float or a 2D value; later bindings do
        // not change it.
        if (!binding->path.empty() && action->bindings_.empty()) {
          action->dimensions_ = KindOf(*binding) == ControlKind::kVector ? 2 : 1;
        }
        // The action borrows the pointer and the map owns the binding. The Binding stays at its
        // address when its unique_ptr is moved or the vector grows, but get() must come before the
        // move.
        action->bindings_.push_back(binding.get());
        map->bindings_.push_back(std::move(binding));
      }
    }
    // Actions hold a reference to their map, which stays valid because the move transfers the
    // pointer, not the map itself.
    asset->maps_.push_back(std::move(map));
  }
  return asset;
}

InputActionMap& InputActionAsset::FindMap(std::string_view name) const {
  for (const auto& map : maps_) {
    if (map->Name() == name) return *map;
  }
  throw InputError("no action map \"" + std::string(name) + "\" in asset \"" + name_ + "\"");
}

InputAction* InputActionAsset::FindAction(std::string_view name_or_id,
                                          bool throw_if_not_found) const {
  // "Gameplay/Move" splits at index 8 into map and action. Without a slash, the first action in
  // map order whose name or id matches is taken; with one, ids are not compared.
  size_t slash = name_or_id.find('/');
  for (const auto& map : maps_) {
    for (const auto& action : map->Actions()) {
      bool match = slash == std::string_view::npos
                       ? action->Name() == name_or_id || action->Id() == name_or_id
                       : map->Name() == name_or_id.substr(0, slash) &&
                             action->Name() == name_or_id.substr(slash + 1);
      if (match) return action.get();
    }
  }
  if (throw_if_not_found) {
    throw InputError("no action \"" + std::string(name_or_id) + "\" in asset \"" + name_ + "\"");
  }
  return nullptr;
}

std::vector<const Binding*> InputActionAsset::Bindings() const {
  std::vector<const Binding*> all;
  for (const auto& map : maps_) {
    for (const auto& binding : map->Bindings()) all.push_back(binding.get());
  }
  return all;
}

std::vector<InputAction*> InputActionAsset::Actions() const {
  std::vector<InputAction*> all;
  for (const auto& map : maps_) {
    for (const auto& action : map->Actions()) all.push_back(action.get());
  }
  return all;
}

bool InputActionAsset::Contains(const InputAction* action) const {
  // Compares the owning asset by address, so a non-null pointer must refer to a live action.
  return action != nullptr && &action->Map().Asset() == this;
}

bool BindingMask::Matches(const Binding& binding) const {
  // An empty mask matches every binding.
  return (path.empty() || path == binding.path) && (action.empty() || action == binding.action);
}

int InputActionAsset::FindBinding(const BindingMask& mask, InputAction*& action) const {
  action = nullptr;
  int index = 0;
  for (const auto& map : maps_) {
    for (const auto& binding : map->Bindings()) {
      if (mask.Matches(*binding)) {
        // The lookup succeeds for parsed assets, since FromJson refuses a binding whose action is
        // not in its map.
        action = &map->FindAction(binding->action);
        return index;
      }
      // Counts on across maps: after a first map with 3 bindings, the second binding of the next
      // map has index 4.
      ++index;
    }
  }
  return -1;
}

bool InputActionAsset::Admits(const Binding& binding, const InputDevice& device) const {
  if (binding_mask_ && !binding_mask_->Matches(binding)) return false;
  // Devices are compared by address. An unset list admits every device, while a list that is set
  // but empty admits none.
  if (devices_ && std::find(devices_->begin(), devices_->end(), &device) == devices_->end()) {
    return false;
  }
  return true;
}

void InputActionAsset::Enable() {
  // OnMapEnabled calls no handlers, so this loop needs no check of the alive flag.
  for (const auto& map : maps_) map->Enable();
}

void InputActionAsset::Disable() {
  std::shared_ptr<bool> alive = alive_;
  // Disabling a map may run a handler that destroys the asset. The local copy of the flag outlives
  // it and is tested before maps_ is read again.
  for (size_t i = 0; *alive && i < maps_.size(); ++i) maps_[i]->Disable();
}

}  // namespace engine::input
