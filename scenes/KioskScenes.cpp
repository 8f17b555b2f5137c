#include "scenes/KioskScenes.h"

#include "scenes/ScenePieces.h"

namespace scenes {

using engine::Engine;

void RegisterKioskScenes(Engine& engine, const std::string& profile) {
  const bool tvbox = profile == "tvbox";
  RegisterResources(engine);
  engine.RegisterScene(kProvisioningScene, tvbox ? 1 : 0, BuildProvisioning);
  engine.RegisterScene(kLauncherScene, tvbox ? 0 : 1, BuildLauncher);
  engine.RegisterScene("welcome", 2, BuildLoading);
  engine.RegisterScene("Welcome", 3, BuildWelcome);
  engine.RegisterScene("Main", 4, BuildMain);
  // On a set-top box Back in "browse" asks whether to go back to the launcher menu; a kiosk
  // offers a player no way out.
  engine.RegisterScene("browse", 5, [tvbox](Engine& e) {
    BuildCarousel(e, /*paid_session=*/false);
    if (tvbox) AddLauncherQuitPanel(e);
  });
  engine.RegisterScene("Game", 6, [](Engine& e) { BuildCarousel(e, /*paid_session=*/true); });
  // Reached by name only (`kiosk demo --scene demo`): no build index, no kiosk scene loads it.
  engine.RegisterScene(kDemoScene, -1, BuildDemo);
}

std::string FirstScene(const std::string& profile) {
  return profile == "tvbox" ? kLauncherScene : kProvisioningScene;
}

}  // namespace scenes
