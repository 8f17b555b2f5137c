// The input system: the process-wide registry of the current devices and of the live
// input-action assets, and the input update that turns queued control changes into action
// events.
//
//   engine::input::InputSystem::Install(engine);      // once per engine: update at frame start
//   auto& system = engine::input::InputSystem::Instance();
//   engine::input::Keyboard& keys = system.AddKeyboard();
//   keys.Press("space");
//   engine.Step();                                    // the actions bound to space report now
//
// One update: first the actions of maps enabled since the last update look at the state they
// find (initial-state checks), then every queued change is applied in the order it was made
// and the actions bound to that control report; assets are visited in creation order, maps
// and actions in the order of their text. Handlers run inside the update.
//
// Presses belong to the scene that saw them. At a scene change (Install hooks DropHeld before
// the old scene is unloaded) whatever is held is dropped: the actions following it go back to
// rest without reporting, so the old scene's maps report nothing as they are disabled, and
// every action reads a dropped control as at rest until it is let go. Its release then acts
// nowhere, and the new scene's actions see neither the hold nor its release.
//
// Lifetime and threading: one instance for the process. Reset() removes every device and
// queued change (tests call it between cases); assets register themselves while they live
// and are not touched by Reset(). Main thread only.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input_device.h"

namespace engine {
class Engine;
}

namespace engine::input {

class InputActionAsset;
class TvRemote;

class InputSystem {
 public:
  static InputSystem& Instance();
  // Adds a frame-start hook to `engine` that runs Update() before anything else of the frame,
  // and a scene-change hook that runs DropHeld().
  static void Install(Engine& engine);

  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  Gamepad& AddGamepad();
  Keyboard& AddKeyboard();
  Mouse& AddMouse();
  // A television remote, seen as a gamepad (engine/input/tv_remote.h).
  TvRemote& AddTvRemote();
  // Releases whatever the device holds (the bound actions report at the next update) and
  // destroys it.
  void RemoveDevice(InputDevice& device);
  const std::vector<std::unique_ptr<InputDevice>>& Devices() const { return devices_; }
  // The device of that kind added last, or null.
  Gamepad* gamepad() const;
  Keyboard* keyboard() const;
  Mouse* mouse() const;

  void Update();
  // Drops every held button, trigger and stick (and a remote key waiting for its release)
  // without reporting, as described above. The pointer position is not a hold and stays.
  void DropHeld();
  void Reset();
  // The time remotes measure their holds in; Install keeps it at the engine's unscaled time.
  void SetTime(double seconds) { now_ = seconds; }

 private:
  friend class InputDevice;
  friend class InputActionAsset;
  friend class InputActionMap;

  struct Change {
    Control* control;
    glm::vec2 value;
  };

  InputSystem() = default;
  void Queue(Control& control, glm::vec2 value);
  void Register(InputActionAsset* asset);
  void Unregister(InputActionAsset* asset);
  void ScheduleInitialCheck() { initial_check_pending_ = true; }
  bool IsRegistered(const InputActionAsset* asset) const;
  template <typename T>
  T* LastOf() const;
  // Evaluates the actions of enabled maps that `select` picks, asset by asset.
  template <typename Select>
  void EvaluateActions(const std::vector<InputActionAsset*>& assets, Select&& select);

  std::vector<std::unique_ptr<InputDevice>> devices_;
  std::vector<Change> queue_;
  std::vector<Change> delta_resets_;  // scroll values to return to zero at the next update
  std::vector<InputActionAsset*> assets_;
  bool initial_check_pending_ = false;
  bool reevaluate_all_ = false;
  double now_ = 0.0;
};

}  // namespace engine::input
