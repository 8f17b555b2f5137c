// Real input devices: SDL's keyboard and game controllers feeding the engine's input devices,
// so that the action sets' bindings receive real presses.
//
//   engine::SdlInput input;                 // after InputSystem::Install(engine) or before
//   input.Open();                           // SDL's controller subsystem and mapping database
//   // in the window loop, for every event SDL gives:
//   if (!input.HandleEvent(event)) { ...the window's own events... }
//   // or, without a window loop, once per frame at frame start (before the input update):
//   input.InstallPump(engine);
//
// One engine Keyboard stands for every keyboard SDL reports (a remote whose keys arrive as
// keyboard keys is one of them); keys are mapped by their position (scancode), key repeats are
// ignored, and keys the Keyboard layout does not have are dropped. Each game controller SDL
// opens through its mapping database (its built-in mappings, SDL_GAMECONTROLLERCONFIG, and an
// optional mappings file given to Open) becomes an engine Gamepad: face buttons, shoulders,
// triggers (0 .. 1), both sticks (-1 .. 1, y up), d-pad, back ("select") and start. A controller
// plugged in while running is added when SDL reports it and removed (its held controls
// released) when it is unplugged. The mouse (not touches SDL also reports as one) becomes an
// engine Mouse: its three buttons, its position in screen pixels with y up, and its wheel;
// mouse events are handed on to the window loop as well, for the widgets.
//
// Typed text goes to the focused input field (ui::InputField::Focused()), not to the devices:
// SDL's text input is on exactly while a field has the focus (checked at every pump), its
// SDL_TEXTINPUT text (UTF-8) is appended to that field, Backspace deletes and Enter submits.
// While a field has the focus, the keys that type (letters, digits, space, punctuation, the
// keypad, Backspace, Enter) are the field's: neither their press nor its release reaches the
// Keyboard, so typing "y" into a field confirms no dialog. Escape, Tab, the arrows and the
// function keys still do. A key pressed before the field took the focus is released as usual.
//
// Changes are queued with the input system and applied in the frame's input step, as the
// virtual devices' are, whatever thread-free moment the event was handled in.
//
// Lifetime and threading: main thread only, as SDL's event queue is. Destroying it removes the
// devices it added and closes the controllers. When the input system is reset (tests), the
// next event of a keyboard or controller makes its device again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include <glm/vec2.hpp>

union SDL_Event;
struct _SDL_GameController;

namespace engine {
class Engine;
namespace input {
class Gamepad;
class InputSystem;
class Keyboard;
class Mouse;
}  // namespace input

class SdlInput {
 public:
  SdlInput();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Starts SDL's event and game-controller subsystems and adds the keyboard. A mappings file
  // that cannot be read is logged and skipped. False when SDL cannot start them.
  bool Open(const std::filesystem::path& mappings_file = {});
  void Close();

  // Takes one event from SDL's queue; true when it was a keyboard, text or controller event (a
  // mouse event is taken too, and false is returned so that the widgets get it).
  bool HandleEvent(const SDL_Event& event);
  // Turns SDL's text input on or off after the focus, then drains SDL's queue of keyboard, text
  // and controller events into HandleEvent, leaving every other event (window, quit, mouse)
  // for the window loop.
  void PumpEvents();
  // Adds a frame-start hook to `engine` that pumps. Install it before InputSystem::Install,
  // so that the same frame's input update sees the events.
  void InstallPump(Engine& engine);

  size_t ControllerCount() const { return controllers_.size(); }
  input::Keyboard* keyboard() const { return keyboard_; }
  input::Mouse* mouse() const { return mouse_; }

 private:
  struct Controller {
    _SDL_GameController* handle = nullptr;
    input::Gamepad* pad = nullptr;
    glm::vec2 left{0.0f, 0.0f};
    glm::vec2 right{0.0f, 0.0f};
  };

  void AddController(int device_index);
  input::Mouse& EnsureMouse();  // made again when the input system was reset
  void RemoveController(int32_t instance_id);
  // A key event a focused field takes for itself; true when taken.
  bool TypeIntoField(const SDL_Event& event);
  void SyncTextInput();

  bool open_ = false;
  input::Keyboard* keyboard_ = nullptr;
  input::Mouse* mouse_ = nullptr;
  std::map<int32_t, Controller> controllers_;  // by SDL joystick instance id
  std::set<int> typed_keys_;  // scancodes whose press went to a field: their release does too
};

}  // namespace engine
