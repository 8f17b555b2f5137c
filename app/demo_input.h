// The demo's player at the controls: a script of key presses on a virtual keyboard and gamepad
// that works the kiosk the way a visitor would, narrating every key as it goes down and up.
//
//   app::AddScriptedPlayer(engine, say);   // before the first scene; kept across scene loads
//
// The script: any key accepts the agreement (Enter on the keyboard); in "Game", once the help
// picture has closed, the D-pad moves two tiles to the right and A launches the selected game;
// later B opens the exit dialog and Y confirms it, which ends the session.
//
// Lifetime and threading: the player is a component on an object kept across loads; it adds
// its devices to the input system and removes them when it is destroyed. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace app {

void AddScriptedPlayer(engine::Engine& engine, std::function<void(const std::string&)> say);

}  // namespace app
