// The kiosk's scenes, registered by name with their build index.
//
//   scenes::RegisterKioskScenes(engine);
//   engine.LoadSceneNow(scenes::FirstScene("kiosk"));
//
// Which scene comes first depends on the profile: the provisioning scene on kiosks, the
// launcher menu on set-top boxes (build index 0 there). Both hold the session object.
#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace scenes {

inline constexpr const char* kProvisioningScene = "LoadBusiness";
inline constexpr const char* kLauncherScene = "launcher";
// The recycling-list demo; no kiosk scene leads to it.
inline constexpr const char* kDemoScene = "demo";

void RegisterKioskScenes(engine::Engine& engine, const std::string& profile);
std::string FirstScene(const std::string& profile);

}  // namespace scenes
