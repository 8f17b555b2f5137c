// Input devices: a gamepad, a keyboard and a mouse whose controls are addressed by path, the
// way action bindings name them ("<Gamepad>/buttonSouth", "<Keyboard>/upArrow",
// "<Mouse>/position"; a device takes what follows the layout: "buttonSouth", "dpad/up").
//
//   auto& system = engine::input::InputSystem::Instance();
//   engine::input::Gamepad& pad = system.AddGamepad();
//   pad.Press("buttonSouth");                       // applied at the next input update
//   pad.SetStick("leftStick", {0.0f, -1.0f});
//   pad.SetAxis("rightTrigger", 0.6f);
//   system.Update();                                // the frame-start hook does this
//   bool held = pad.IsPressed("buttonSouth");       // true
//
// Values are set by tests or by a front end. A change is queued with the input system and
// takes effect, in the order it was made, at the next input update, where the actions bound
// to the control see it; reads (IsPressed, ReadFloat, ReadVector) give the state the last
// update left. The mouse scroll is a per-frame delta: it returns to zero at the update after
// the one that applied it, unless a new scroll arrives for that update.
//
// Lifetime and threading: devices are made and owned by the InputSystem and live until they
// are removed or the system is reset. Main thread only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::input {

class InputSystem;

enum class ControlKind {
  kButton,  // 0 or 1 (or in between for analog buttons)
  kAxis,    // one float, 0 at rest (triggers)
  kVector,  // a 2D value (sticks, pointer position, scroll)
};

struct ControlInfo {
  std::string_view path;
  ControlKind kind;
  float rest_zone;  // magnitude at or below which the control counts as at rest
  bool is_delta;    // returns to zero after one update (scroll)
  bool is_position = false;  // where the pointer is: nothing a person holds down
};

class InputDevice;

struct Control {
  const ControlInfo* info;
  InputDevice* device;
  glm::vec2 value{0.0f, 0.0f};  // a button or axis uses x
  // Held when the scene changed: the actions read it as at rest until it is let go.
  bool dropped = false;

  bool AtRest() const;
  float Magnitude() const;
  // Let go: a button at or below the release point, anything else at rest.
  bool Released() const;
  // Something a person holds down (a button, trigger or stick away from rest).
  bool Held() const { return !info->is_position && !info->is_delta && !Released(); }
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  // The layout as bindings write it between angle brackets: "Gamepad", "Keyboard", "Mouse".
  const std::string& Layout() const { return layout_; }

  // The control at `path` ("buttonSouth"), or null.
  Control* FindControl(std::string_view path);
  const Control* FindControl(std::string_view path) const;
  const std::vector<Control>& Controls() const { return controls_; }

  // Queue a change for the next input update. An unknown path or a control of another kind
  // (a stick given to Press) raises InputError.
  void Press(std::string_view path) { SetButton(path, 1.0f); }
  void Release(std::string_view path) { SetButton(path, 0.0f); }
  void SetButton(std::string_view path, float value);
  void SetAxis(std::string_view path, float value);
  void SetStick(std::string_view path, glm::vec2 value);

  // State as of the last input update.
  bool IsPressed(std::string_view path) const;  // at or past the press point
  float ReadFloat(std::string_view path) const;
  glm::vec2 ReadVector(std::string_view path) const;

 protected:
  InputDevice(InputSystem& system, std::string layout, std::span<const ControlInfo> controls);

 private:
  friend class InputSystem;  // drops holds at a scene change

  Control& Require(std::string_view path, ControlKind kind);
  const Control& Require(std::string_view path) const;

  InputSystem& system_;
  std::string layout_;
  std::vector<Control> controls_;
};

// Face buttons buttonSouth/East/West/North, leftShoulder, rightShoulder, the axes leftTrigger
// and rightTrigger, the sticks leftStick and rightStick, dpad/up, dpad/down, dpad/left,
// dpad/right, select, start, leftStickPress, rightStickPress.
class Gamepad : public InputDevice {
 public:
  explicit Gamepad(InputSystem& system);
  static std::span<const ControlInfo> Controls();
};

// Letter keys "a".."z", digits "0".."9", "numpad0".."numpad9", "enter", "numpadEnter",
// "space", "escape", "tab", "backspace", "leftShift", "rightShift", "ctrl", "alt" (either
// side), "upArrow", "downArrow", "leftArrow", "rightArrow".
class Keyboard : public InputDevice {
 public:
  explicit Keyboard(InputSystem& system);
  static std::span<const ControlInfo> Controls();
};

// "position" (screen pixels, x right, y up), "scroll" (per-frame delta), "leftButton",
// "rightButton", "middleButton".
class Mouse : public InputDevice {
 public:
  explicit Mouse(InputSystem& system);
  static std::span<const ControlInfo> Controls();
};

// The controls of a layout by its bracketed name, or an empty span for an unknown layout.
std::span<const ControlInfo> ControlsOfLayout(std::string_view layout);

// The press point of buttons and the value at or below which a pressed button is released.
inline constexpr float kPressPoint = 0.5f;
inline constexpr float kReleasePoint = 0.375f;

}  // namespace engine::input
