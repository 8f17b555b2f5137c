#include "engine/screen/sdl_input.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_device.h"
#include "engine/input/input_system.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_input_field.h"

namespace engine {
namespace {

using input::InputSystem;

// Keyboard layout paths by key position.
std::string_view KeyPath(SDL_Scancode code) {
  // Relies on SDL numbering A to Z without gaps: SDL_SCANCODE_C gives index 2, "c". Being
  // positions, these ignore the printed label: on an AZERTY keyboard the key marked A gives "q".
  // The views returned point to static text, and an empty one means the layout has no such
  // control.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    static constexpr std::string_view kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                                    "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                                    "s", "t", "u", "v", "w", "x", "y", "z"};
    return kLetters[code - SDL_SCANCODE_A];
  }
  // SDL orders the digit row 1..9, 0 and the keypad 1..9, 0.
  static constexpr std::string_view kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  // 0 comes after 9 in SDL's order, so SDL_SCANCODE_0 gives index 9, which is "0".
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return kDigits[code - SDL_SCANCODE_1];
  static constexpr std::string_view kPad[] = {"numpad1", "numpad2", "numpad3", "numpad4", "numpad5",
                                              "numpad6", "numpad7", "numpad8", "numpad9", "numpad0"};
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) return kPad[code - SDL_SCANCODE_KP_1];
  switch (code) {
    case SDL_SCANCODE_RETURN: return "enter";
    case SDL_SCANCODE_KP_ENTER: return "numpadEnter";
    case SDL_SCANCODE_SPACE: return "space";
    case SDL_SCANCODE_ESCAPE: return "escape";
    // A remote's back key arrives as the application-control back key.
    case SDL_SCANCODE_AC_BACK: return "escape";
    case SDL_SCANCODE_TAB: return "tab";
    case SDL_SCANCODE_BACKSPACE: return "backspace";
    case SDL_SCANCODE_LSHIFT: return "leftShift";
    case SDL_SCANCODE_RSHIFT: return "rightShift";
    // Left and right work one shared control here and for alt, whereas the shift keys stay
    // separate.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return "ctrl";
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return "alt";
    case SDL_SCANCODE_UP: return "upArrow";
    case SDL_SCANCODE_DOWN: return "downArrow";
    case SDL_SCANCODE_LEFT: return "leftArrow";
    case SDL_SCANCODE_RIGHT: return "rightArrow";
    default: return {};
  }
}

// Face buttons are named by where they sit: SDL's A is the bottom one, hence south. An empty
// result tells the caller to drop the button.
std::string_view ButtonPath(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "buttonSouth";
    case SDL_CONTROLLER_BUTTON_B: return "buttonEast";
    case SDL_CONTROLLER_BUTTON_X: return "buttonWest";
    case SDL_CONTROLLER_BUTTON_Y: return "buttonNorth";
    case SDL_CONTROLLER_BUTTON_BACK: return "select";
    case SDL_CONTROLLER_BUTTON_START: return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "leftStickPress";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "rightStickPress";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "leftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "dpad/up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "dpad/down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "dpad/left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "dpad/right";
    default: return {};  // guide, paddles, touchpad: no control of the layout
  }
}

// Whether `device` is still one of the input system's (a Reset removes every device).
std::string_view MouseButtonPath(uint8_t button) {
  // Side buttons and other extras give an empty path, which HandleEvent leaves to the window loop.
  switch (button) {
    case SDL_BUTTON_LEFT: return "leftButton";
    case SDL_BUTTON_RIGHT: return "rightButton";
    case SDL_BUTTON_MIDDLE: return "middleButton";
    default: return {};
  }
}

bool Alive(const input::InputDevice* device) {
  if (device == nullptr) return false;
  // Only addresses are compared, so a pointer to a device already destroyed can be passed in
  // without being dereferenced.
  for (const auto& d : InputSystem::Instance().Devices()) {
    if (d.get() == device) return true;
  }
  return false;
}

// The keys that type into a field: the main block's characters, Backspace and Enter, the keypad.
bool TypingKey(SDL_Scancode code) {
  if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_TAB) return false;
  return (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_SLASH) ||
         (code >= SDL_SCANCODE_KP_DIVIDE && code <= SDL_SCANCODE_KP_PERIOD) ||
         code == SDL_SCANCODE_NONUSBACKSLASH;
}

// The raw range is lopsided: 32767 gives 1, while -32768 gives about -1.00003, which the clamp
// brings back to -1.
float AxisValue(int16_t raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

SdlInput::SdlInput() = default;
SdlInput::~SdlInput() { Close(); }

bool SdlInput::Open(const std::filesystem::path& mappings_file) {
  // A second call changes nothing, and its mappings file is not read.
  if (open_) return true;
  // A kiosk is worked with its controllers whether or not its window has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warning(fmt::format("SdlInput: no game controllers ({})", SDL_GetError()));
    return false;
  }
  open_ = true;
  if (!mappings_file.empty()) {
    // Read before the first pump, so controllers already plugged in are matched against these
    // mappings too. A failure is only logged, since the built-in mappings still work.
    const int added = SDL_GameControllerAddMappingsFromFile(mappings_file.c_str());
    if (added < 0) {
      Log::Warning(fmt::format("SdlInput: cannot read controller mappings {}: {}",
                               mappings_file.string(), SDL_GetError()));
    }
  }
  // The input system owns both devices; only their addresses are kept here.
  keyboard_ = &InputSystem::Instance().AddKeyboard();
  mouse_ = &InputSystem::Instance().AddMouse();
  // Controllers already plugged in are announced by SDL as added devices; the pump takes them.
  return true;
}

void SdlInput::Close() {
  if (!open_) return;
  while (!controllers_.empty()) RemoveController(controllers_.begin()->first);
  if (Alive(keyboard_)) InputSystem::Instance().RemoveDevice(*keyboard_);
  keyboard_ = nullptr;
  if (Alive(mouse_)) InputSystem::Instance().RemoveDevice(*mouse_);
  mouse_ = nullptr;
  typed_keys_.clear();
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
  open_ = false;
}

void SdlInput::AddController(int device_index) {
  if (!SDL_IsGameController(device_index)) return;  // a joystick without a mapping
  // The device index is only a place in SDL's current list and shifts as controllers come and go.
  // Later events carry the instance id, so that is the key of the map.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id < 0 || controllers_.count(id) != 0) return;  // announced twice
  SDL_GameController* handle = SDL_GameControllerOpen(device_index);
  if (handle == nullptr) {
    Log::Warning(fmt::format("SdlInput: cannot open controller {}: {}", device_index, SDL_GetError()));
    return;
  }
  Controller controller;
  controller.handle = handle;
  // Added only once SDL has opened the controller, so a failed open leaves no dead gamepad behind.
  controller.pad = &InputSystem::Instance().AddGamepad();
  controllers_[id] = controller;
  const char* name = SDL_GameControllerName(handle);
  Log::Info(fmt::format("SdlInput: controller added: {}", name != nullptr ? name : "unnamed"));
}

void SdlInput::RemoveController(int32_t instance_id) {
  auto it = controllers_.find(instance_id);
  // SDL also reports the removal of joysticks that were not opened here.
  if (it == controllers_.end()) return;
  if (Alive(it->second.pad)) InputSystem::Instance().RemoveDevice(*it->second.pad);  // releases what it held
  SDL_GameControllerClose(it->second.handle);
  controllers_.erase(it);
  Log::Info("SdlInput: controller removed");
}

bool SdlInput::TypeIntoField(const SDL_Event& event) {
  const SDL_Scancode code = event.key.keysym.scancode;
  if (event.type == SDL_KEYUP) return typed_keys_.erase(code) != 0;
  ui::InputField* field = ui::InputField::Focused();
  if (field == nullptr || !TypingKey(code)) return false;
  if (event.key.repeat == 0) typed_keys_.insert(code);
  if (code == SDL_SCANCODE_BACKSPACE) {
    field->Backspace();  // held down, its repeats go on deleting
  } else if ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && event.key.repeat == 0) {
    field->Submit();
  }
  // Characters arrive as SDL_TEXTINPUT, after the key's own event.
  return true;
}

void SdlInput::SyncTextInput() {
  const bool wanted = ui::InputField::Focused() != nullptr;
  if (wanted == (SDL_IsTextInputActive() == SDL_TRUE)) return;
  if (wanted) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();  // SDL turns it on when its video starts: off without a field
  }
}

bool SdlInput::HandleEvent(const SDL_Event& event) {
  if (!open_) return false;
  switch (event.type) {
    case SDL_TEXTINPUT:
      if (ui::InputField* field = ui::InputField::Focused()) field->AppendText(event.text.text);
      return true;
    case SDL_TEXTEDITING:
      return true;  // an input method's composition under way; the text comes when it is done
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (TypeIntoField(event)) return true;
      if (event.key.repeat != 0) return true;
      const std::string_view path = KeyPath(event.key.keysym.scancode);
      if (path.empty()) return true;
      if (!Alive(keyboard_)) keyboard_ = &InputSystem::Instance().AddKeyboard();
      if (event.type == SDL_KEYDOWN) {
        keyboard_->Press(path);
      } else {
        keyboard_->Release(path);
      }
      return true;
    }
    // The mouse goes to the engine's mouse as well as to the window's widgets: these are left
    // for the window loop.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return false;  // a touch, not a mouse
      const std::string_view path = MouseButtonPath(event.button.button);
      if (path.empty()) return false;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        EnsureMouse().Press(path);
      } else {
        EnsureMouse().Release(path);
      }
      return false;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
      // Screen pixels with y up, as the mouse's position is read.
      EnsureMouse().SetStick("position", glm::vec2(static_cast<float>(event.motion.x),
                                             static_cast<float>(ui::Canvas::ScreenHeight() - event.motion.y)));
      return false;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return false;
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      EnsureMouse().SetStick("scroll", glm::vec2(event.wheel.preciseX, event.wheel.preciseY) * flip);
      return false;
    }
    case SDL_CONTROLLERDEVICEADDED:
      AddController(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      RemoveController(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = controllers_.find(event.cbutton.which);
      if (it == controllers_.end()) return true;
      if (!Alive(it->second.pad)) it->second.pad = &InputSystem::Instance().AddGamepad();
      const std::string_view path = ButtonPath(event.cbutton.button);
      if (path.empty()) return true;
      if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        it->second.pad->Press(path);
      } else {
        it->second.pad->Release(path);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto it = controllers_.find(event.caxis.which);
      if (it == controllers_.end()) return true;
      if (!Alive(it->second.pad)) it->second.pad = &InputSystem::Instance().AddGamepad();
      Controller& c = it->second;
      const float value = AxisValue(event.caxis.value);
      switch (event.caxis.axis) {
        // SDL's y grows downwards; the sticks' y grows upwards.
        case SDL_CONTROLLER_AXIS_LEFTX: c.left.x = value; break;
        case SDL_CONTROLLER_AXIS_LEFTY: c.left.y = -value; break;
        case SDL_CONTROLLER_AXIS_RIGHTX: c.right.x = value; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: c.right.y = -value; break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: c.pad->SetAxis("leftTrigger", std::max(0.0f, value)); return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: c.pad->SetAxis("rightTrigger", std::max(0.0f, value)); return true;
        default: return true;
      }
      const bool left = event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY;
      c.pad->SetStick(left ? "leftStick" : "rightStick", left ? c.left : c.right);
      return true;
    }
    default:
      return false;
  }
}

input::Mouse& SdlInput::EnsureMouse() {
  // The reference holds only until the next reset, so callers use it at once and do not store it.
  if (!Alive(mouse_)) mouse_ = &InputSystem::Instance().AddMouse();
  return *mouse_;
}

void SdlInput::PumpEvents() {
  if (!open_) return;
  SyncTextInput();
  SDL_PumpEvents();
  SDL_Event events[64];
  // Only the types taken here: the window loop's events stay queued for it. Keys and typed
  // text come in one range, so that a Backspace and the characters around it keep their order.
  constexpr std::pair<uint32_t, uint32_t> kRanges[] = {
      {SDL_KEYDOWN, SDL_TEXTINPUT}, {SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED}};
  for (const auto& [first, last] : kRanges) {
    for (;;) {
      const int got = SDL_PeepEvents(events, 64, SDL_GETEVENT, first, last);
      if (got <= 0) break;
      for (int i = 0; i < got; ++i) HandleEvent(events[i]);
    }
  }
}

void SdlInput::InstallPump(Engine& engine) {
  // The hook holds a plain pointer, so this object must outlive the last frame the engine runs.
  // After Close it does nothing.
  engine.AddFrameHook(Engine::Hook::kFrameStart, [this] { PumpEvents(); });
}

}  // namespace engine
