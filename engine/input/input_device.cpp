#include "engine/input/input_device.h"

#include <array>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/input/input_action.h"
#include "engine/input/input_system.h"

namespace engine::input {
namespace {

// Compared with the length of the vector: (0.1,0) is at rest, while (0.1,0.1), about 0.141 long,
// is not.
constexpr float kStickRestZone = 0.125f;

constexpr ControlInfo Button(std::string_view path) {
  return {path, ControlKind::kButton, 0.0f, false};
}

// Live controls keep pointers to these rows, so the tables need static storage. The slash in
// "dpad/up" is just part of the name, since lookup compares the whole path.
constexpr std::array kGamepadControls = {
    Button("buttonSouth"),
    Button("buttonEast"),
    Button("buttonWest"),
    Button("buttonNorth"),
    Button("leftShoulder"),
    Button("rightShoulder"),
    ControlInfo{"leftTrigger", ControlKind::kAxis, 0.0f, false},
    ControlInfo{"rightTrigger", ControlKind::kAxis, 0.0f, false},
    ControlInfo{"leftStick", ControlKind::kVector, kStickRestZone, false},
    ControlInfo{"rightStick", ControlKind::kVector, kStickRestZone, false},
    Button("dpad/up"),
    Button("dpad/down"),
    Button("dpad/left"),
    Button("dpad/right"),
    Button("select"),
    Button("start"),
    Button("leftStickPress"),
    Button("rightStickPress"),
};

constexpr std::array kKeyboardControls = {
    Button("a"), Button("b"), Button("c"), Button("d"), Button("e"), Button("f"),
    Button("g"), Button("h"), Button("i"), Button("j"), Button("k"), Button("l"),
    Button("m"), Button("n"), Button("o"), Button("p"), Button("q"), Button("r"),
    Button("s"), Button("t"), Button("u"), Button("v"), Button("w"), Button("x"),
    Button("y"), Button("z"),
    Button("0"), Button("1"), Button("2"), Button("3"), Button("4"),
    Button("5"), Button("6"), Button("7"), Button("8"), Button("9"),
    Button("numpad0"), Button("numpad1"), Button("numpad2"), Button("numpad3"),
    Button("numpad4"), Button("numpad5"), Button("numpad6"), Button("numpad7"),
    Button("numpad8"), Button("numpad9"),
    Button("enter"), Button("numpadEnter"), Button("space"), Button("escape"),
    Button("tab"), Button("backspace"), Button("leftShift"), Button("rightShift"),
    Button("ctrl"), Button("alt"),
    Button("upArrow"), Button("downArrow"), Button("leftArrow"), Button("rightArrow"),
};

constexpr std::array kMouseControls = {
    ControlInfo{"position", ControlKind::kVector, 0.0f, false, true},
    ControlInfo{"scroll", ControlKind::kVector, 0.0f, true},
    Button("leftButton"),
    Button("rightButton"),
    Button("middleButton"),
};

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kButton: return "a button";
    case ControlKind::kAxis: return "an axis";
    case ControlKind::kVector: return "a 2D control";
  }
  return "a control";
}

}  // namespace

float Control::Magnitude() const {
  return info->kind == ControlKind::kVector ? glm::length(value) : std::fabs(value.x);
}

// Inclusive, so a rest zone of 0 still counts an exact zero as rest and everything else as
// movement.
bool Control::AtRest() const { return Magnitude() <= info->rest_zone; }

bool Control::Released() const {
  return info->kind == ControlKind::kButton ? Magnitude() <= kReleasePoint : AtRest();
}

InputDevice::InputDevice(InputSystem& system, std::string layout,
                         std::span<const ControlInfo> controls)
    : system_(system), layout_(std::move(layout)) {
  // The controls are all created here and the vector isn't resized afterwards, so pointers to
  // them, such as those in queued changes, hold as long as the device.
  controls_.reserve(controls.size());
  for (const ControlInfo& info : controls) controls_.push_back(Control{&info, this});
}

Control* InputDevice::FindControl(std::string_view path) {
  for (Control& control : controls_) {
    if (control.info->path == path) return &control;
  }
  return nullptr;
}

const Control* InputDevice::FindControl(std::string_view path) const {
  // The cast selects the non-const overload, which changes nothing; without it this function would
  // call itself.
  return const_cast<InputDevice*>(this)->FindControl(path);
}

Control& InputDevice::Require(std::string_view path, ControlKind kind) {
  Control* control = FindControl(path);
  if (control == nullptr) {
    throw InputError("no control \"" + std::string(path) + "\" on " + layout_);
  }
  if (control->info->kind != kind) {
    throw InputError("<" + layout_ + ">/" + std::string(path) + " is not " + KindName(kind));
  }
  return *control;
}

// Leaves the kind unchecked: IsPressed() accepts any kind, and the two read functions test it
// themselves.
const Control& InputDevice::Require(std::string_view path) const {
  const Control* control = FindControl(path);
  if (control == nullptr) {
    throw InputError("no control \"" + std::string(path) + "\" on " + layout_);
  }
  return *control;
}

void InputDevice::SetButton(std::string_view path, float value) {
  // Require() throws before anything is queued, so a refused call leaves the queue as it was.
  system_.Queue(Require(path, ControlKind::kButton), {value, 0.0f});
}

void InputDevice::SetAxis(std::string_view path, float value) {
  system_.Queue(Require(path, ControlKind::kAxis), {value, 0.0f});
}

void InputDevice::SetStick(std::string_view path, glm::vec2 value) {
  system_.Queue(Require(path, ControlKind::kVector), value);
}

bool InputDevice::IsPressed(std::string_view path) const {
  // Looks only at the current value. An analog button that sank from 0.6 to 0.4 reads as not
  // pressed here, although its action holds on until 0.375.
  return Require(path).Magnitude() >= kPressPoint;
}

float InputDevice::ReadFloat(std::string_view path) const {
  const Control& control = Require(path);
  if (control.info->kind == ControlKind::kVector) {
    throw InputError("<" + layout_ + ">/" + std::string(path) + " is a 2D control");
  }
  return control.value.x;
}

glm::vec2 InputDevice::ReadVector(std::string_view path) const {
  const Control& control = Require(path);
  if (control.info->kind != ControlKind::kVector) {
    throw InputError("<" + layout_ + ">/" + std::string(path) + " is not a 2D control");
  }
  return control.value;
}

// This static Controls() hides the one in InputDevice: on a Gamepad it gives the table, through
// the base the live controls. Being static, it may be called before the base is constructed.
Gamepad::Gamepad(InputSystem& system) : InputDevice(system, "Gamepad", Controls()) {}
std::span<const ControlInfo> Gamepad::Controls() { return kGamepadControls; }

Keyboard::Keyboard(InputSystem& system) : InputDevice(system, "Keyboard", Controls()) {}
std::span<const ControlInfo> Keyboard::Controls() { return kKeyboardControls; }

Mouse::Mouse(InputSystem& system) : InputDevice(system, "Mouse", Controls()) {}
std::span<const ControlInfo> Mouse::Controls() { return kMouseControls; }

// The names must equal those the constructors pass as layout.
std::span<const ControlInfo> ControlsOfLayout(std::string_view layout) {
  if (layout == "Gamepad") return Gamepad::Controls();
  if (layout == "Keyboard") return Keyboard::Controls();
  if (layout == "Mouse") return Mouse::Controls();
  return {};
}

}  // namespace engine::input
