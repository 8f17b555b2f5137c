#include "scenes/KioskScenes.h"

#include "engine/engine.h"
#include "kiosk/GameNetwork.h"

namespace scenes {

namespace {

void AddSessionObject(engine::Engine& engine) {
  engine.CreateObject("GameNetwork")->AddComponent<kiosk::GameNetwork>();
}

void BuildProvisioning(engine::Engine& engine) { AddSessionObject(engine); }

void BuildLauncher(engine::Engine& engine) { AddSessionObject(engine); }

}  // namespace

void RegisterKioskScenes(engine::Engine& engine, const std::string& profile) {
  const bool tvbox = profile == "tvbox";
  engine.RegisterScene(kProvisioningScene, tvbox ? 1 : 0, BuildProvisioning);
  engine.RegisterScene(kLauncherScene, tvbox ? 0 : 1, BuildLauncher);
}

std::string FirstScene(const std::string& profile) {
  return profile == "tvbox" ? kLauncherScene : kProvisioningScene;
}

}  // namespace scenes
