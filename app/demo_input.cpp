/*
 * Turns a fixed timetable into key presses on virtual devices, one key at a time. OnFrame drives
 * it all: it releases a key that is due, notes scene changes, and then either accepts the
 * agreement or plays the next step of the game script. Press puts a key down and records what to
 * release and when, and later frames do the rest. Times are engine time counted from the last
 * change of scene name.
 */
#include "app/demo_input.h"

#include <fmt/format.h>

#include <vector>

#include "engine/engine.h"
#include "engine/input/input_device.h"
#include "engine/input/input_system.h"

namespace app {

namespace {

using engine::input::InputDevice;
using engine::input::InputSystem;

class ScriptedPlayer : public engine::Component {
 public:
  explicit ScriptedPlayer(std::function<void(const std::string&)> say) : say_(std::move(say)) {}

  void OnCreate() override {
    GetEngine().KeepAcrossLoads(GetGameObject());
    keyboard_ = &InputSystem::Instance().AddKeyboard();
    pad_ = &InputSystem::Instance().AddGamepad();
  }
  void OnDestroyed() override {
    InputSystem::Instance().RemoveDevice(*keyboard_);
    InputSystem::Instance().RemoveDevice(*pad_);
  }

  void OnFrame() override {
    engine::Engine& engine = GetEngine();
    const double now = engine.Time().time;
    // Release comes before the scene checks, so a key held during a scene change still goes up.
    if (held_ != nullptr && now >= release_at_) {
      held_->Release(held_control_);
      say_(fmt::format("key {} up: {}", held_name_, held_meaning_));
      held_ = nullptr;
    }
    if (held_ != nullptr) return;
    const std::string& scene = engine.ActiveSceneName();
    if (scene != scene_) {
      scene_ = scene;
      // Zero point for the waits below. next_game_step_ is not reset here, so the game script
      // plays once per run, even if "Game" is entered again.
      scene_since_ = now;
    }
    engine::GameObject* agreement = engine.FindObject("AgreementPanel");
    if (!accepted_ && agreement != nullptr && agreement->ActiveInHierarchy() &&
        now - scene_since_ > 1.0) {
      accepted_ = true;
      Press(*keyboard_, "enter", "Enter (keyboard)", "any key accepts the agreement");
      return;
    }
    if (scene != "Game") return;
    // The help picture shown when a session starts closes itself after 8 s.
    struct Step {
      double at;
      const char* control;
      const char* name;
      const char* meaning;
    };
    static const std::vector<Step> kGameScript = {
        {9.0, "dpad/right", "Right (gamepad D-pad)", "next tile"},
        {10.0, "dpad/right", "Right (gamepad D-pad)", "next tile: the third one"},
        {11.5, "buttonSouth", "A (gamepad south)", "click the selected tile: launch its game"},
        {20.0, "buttonEast", "B (gamepad east)", "open the exit dialog"},
        {22.0, "buttonNorth", "Y (gamepad north)", "confirm the exit: the session ends"},
    };
    // At most one step starts per frame, and none while a key is held. After a long frame, overdue
    // steps follow in order, each after the previous key's 0.2 s. Normally Right goes down at 9.0,
    // up at 9.2 and down again at 10.0.
    if (next_game_step_ < kGameScript.size() && now - scene_since_ >= kGameScript[next_game_step_].at) {
      const Step& step = kGameScript[next_game_step_++];
      Press(*pad_, step.control, step.name, step.meaning);
    }
  }

 private:
  // The texts are kept as bare pointers until the release, so callers must pass strings that live
  // that long, as the literals here do.
  void Press(InputDevice& device, const char* control, const char* name, const char* meaning) {
    device.Press(control);
    say_(fmt::format("key {} down", name));
    held_ = &device;
    held_control_ = control;
    held_name_ = name;
    held_meaning_ = meaning;
    release_at_ = GetEngine().Time().time + 0.2;
  }

  std::function<void(const std::string&)> say_;
  InputDevice* keyboard_ = nullptr;
  InputDevice* pad_ = nullptr;
  InputDevice* held_ = nullptr;
  const char* held_control_ = "";
  const char* held_name_ = "";
  const char* held_meaning_ = "";
  double release_at_ = 0.0;
  std::string scene_;
  double scene_since_ = 0.0;
  bool accepted_ = false;
  size_t next_game_step_ = 0;
};

}  // namespace

// say is called from later frames, so whatever it captures must live as long as the player does.
void AddScriptedPlayer(engine::Engine& engine, std::function<void(const std::string&)> say) {
  engine.CreateObject("DemoPlayer")->AddComponent<ScriptedPlayer>(std::move(say));
}

}  // namespace app
