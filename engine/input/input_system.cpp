#include "engine/input/input_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/input/input_action.h"
#include "engine/input/tv_remote.h"

namespace engine::input {

InputSystem& InputSystem::Instance() {
  static InputSystem system;
  return system;
}

void InputSystem::Install(Engine& engine) {
  engine.AddFrameHook(Engine::Hook::kFrameStart, [&engine] {
    Instance().SetTime(engine.Time().unscaled_time);
    Instance().Update();
  });
  engine.AddFrameHook(Engine::Hook::kSceneChange, [] { Instance().DropHeld(); });
}

Gamepad& InputSystem::AddGamepad() {
  // Held by pointer, so the returned reference survives growth of the list and ends with
  // RemoveDevice() or Reset().
  devices_.push_back(std::make_unique<Gamepad>(*this));
  return static_cast<Gamepad&>(*devices_.back());
}

Keyboard& InputSystem::AddKeyboard() {
  devices_.push_back(std::make_unique<Keyboard>(*this));
  return static_cast<Keyboard&>(*devices_.back());
}

TvRemote& InputSystem::AddTvRemote() {
  devices_.push_back(std::make_unique<TvRemote>(*this));
  return static_cast<TvRemote&>(*devices_.back());
}

Mouse& InputSystem::AddMouse() {
  devices_.push_back(std::make_unique<Mouse>(*this));
  return static_cast<Mouse&>(*devices_.back());
}

void InputSystem::RemoveDevice(InputDevice& device) {
  auto on_device = [&](const Change& change) { return change.control->device == &device; };
  // Pending changes are erased before the device: testing them reads the control, which dies with
  // it.
  std::erase_if(queue_, on_device);
  std::erase_if(delta_resets_, on_device);
  std::erase_if(devices_, [&](const auto& owned) { return owned.get() == &device; });
  reevaluate_all_ = true;
}

template <typename T>
T* InputSystem::LastOf() const {
  // Backwards, so the device added last wins, and an earlier one takes over when it is removed.
  for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) {
    if (auto* device = dynamic_cast<T*>(it->get())) return device;
  }
  return nullptr;
}

Gamepad* InputSystem::gamepad() const { return LastOf<Gamepad>(); }
Keyboard* InputSystem::keyboard() const { return LastOf<Keyboard>(); }
Mouse* InputSystem::mouse() const { return LastOf<Mouse>(); }

void InputSystem::Queue(Control& control, glm::vec2 value) {
  queue_.push_back(Change{&control, value});
}

void InputSystem::Register(InputActionAsset* asset) { assets_.push_back(asset); }

void InputSystem::Unregister(InputActionAsset* asset) { std::erase(assets_, asset); }

bool InputSystem::IsRegistered(const InputActionAsset* asset) const {
  // Compares addresses without following them, so it can be asked about an asset that is already
  // destroyed.
  return std::find(assets_.begin(), assets_.end(), asset) != assets_.end();
}

template <typename Select>
void InputSystem::EvaluateActions(const std::vector<InputActionAsset*>& assets,
                                  Select&& select) {
  for (InputActionAsset* asset : assets) {
    if (!IsRegistered(asset)) continue;  // destroyed by an earlier handler
    bool alive = true;
    // A false result from Evaluate() ends the walk of this asset; alive is tested first so that
    // neither map nor asset is touched after that. enabled_ is read anew for each action, since a
    // handler may have disabled the map.
    for (size_t m = 0; alive && m < asset->maps_.size(); ++m) {
      InputActionMap& map = *asset->maps_[m];
      for (size_t a = 0; alive && map.enabled_ && a < map.actions_.size(); ++a) {
        InputAction& action = *map.actions_[a];
        if (select(map, action)) alive = action.Evaluate();
      }
    }
  }
}

void InputSystem::Update() {
  // Remotes turn holds that have lasted long enough into their long presses first.
  for (const auto& device : devices_) {
    if (auto* remote = dynamic_cast<TvRemote*>(device.get())) remote->Poll(now_);
  }
  // A scroll returns to zero unless a new scroll arrived for this update.
  std::vector<Change> batch;
  for (const Change& reset : delta_resets_) {
    bool replaced = std::any_of(queue_.begin(), queue_.end(), [&](const Change& change) {
      return change.control == reset.control;
    });
    if (!replaced) batch.push_back(reset);
  }
  delta_resets_.clear();
  batch.insert(batch.end(), queue_.begin(), queue_.end());
  queue_.clear();

  const std::vector<InputActionAsset*> assets = assets_;
  if (initial_check_pending_) {
    initial_check_pending_ = false;
    std::vector<const InputActionMap*> checking;
    for (InputActionAsset* asset : assets) {
      for (const auto& map : asset->maps_) {
        if (!map->initial_check_pending_) continue;
        map->initial_check_pending_ = false;
        checking.push_back(map.get());
      }
    }
    EvaluateActions(assets, [&](InputActionMap& map, InputAction&) {
      return std::find(checking.begin(), checking.end(), &map) != checking.end();
    });
  }
  if (reevaluate_all_) {
    reevaluate_all_ = false;
    EvaluateActions(assets, [](InputActionMap&, InputAction&) { return true; });
  }
  for (const Change& change : batch) {
    Control& control = *change.control;
    // A device removed by a handler takes its later changes with it.
    bool present = std::any_of(devices_.begin(), devices_.end(), [&](const auto& device) {
      return device.get() == control.device;
    });
    if (!present || control.value == change.value) continue;
    control.value = change.value;
    if (control.dropped && control.Released()) control.dropped = false;
    EvaluateActions(assets, [&](InputActionMap&, InputAction& action) {
      return action.BindsTo(control);
    });
  }
  for (const auto& device : devices_) {
    for (const Control& control : device->Controls()) {
      if (control.info->is_delta && control.value != glm::vec2(0.0f)) {
        delta_resets_.push_back(Change{const_cast<Control*>(&control), glm::vec2(0.0f)});
      }
    }
  }
}

void InputSystem::DropHeld() {
  for (const auto& device : devices_) {
    if (auto* remote = dynamic_cast<TvRemote*>(device.get())) remote->DropHolds();
    for (Control& control : device->controls_) {
      if (control.Held()) control.dropped = true;
    }
  }
  for (InputActionAsset* asset : assets_) {
    for (const auto& map : asset->maps_) {
      if (!map->enabled_) continue;  // enabling it again starts afresh
      for (const auto& action : map->actions_) action->OnHeldDropped();
    }
  }
}

void InputSystem::Reset() {
  // Queued changes and resets point into the devices and must not outlive them. Registered assets
  // stay.
  queue_.clear();
  delta_resets_.clear();
  devices_.clear();
  initial_check_pending_ = false;
  reevaluate_all_ = true;  // actions that followed a removed device settle at the next update
}

}  // namespace engine::input
