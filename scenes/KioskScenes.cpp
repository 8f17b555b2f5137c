#include "scenes/KioskScenes.h"

#include "scenes/SceneBuilders.h"
#include "scenes/ScreenLayout.h"

namespace scenes {

using engine::Engine;

void RegisterKioskScenes(Engine& engine, const std::string& profile) {
  const bool tvbox = profile == "tvbox";
  RegisterResources(engine);
  // Each builder wires its scene; its layout places and styles what it made.
  auto laid_out = [](const char* name, void (*build)(Engine&)) {
    return [name, build](Engine& e) {
      build(e);
      LayOutScene(e, name);
    };
  };
  engine.RegisterScene(kProvisioningScene, tvbox ? 1 : 0, laid_out(kProvisioningScene, BuildProvisioning));
  engine.RegisterScene(kLauncherScene, tvbox ? 0 : 1, laid_out(kLauncherScene, BuildLauncher));
  engine.RegisterScene("welcome", 2, laid_out("welcome", BuildLoading));
  engine.RegisterScene("Welcome", 3, laid_out("Welcome", BuildWelcome));
  engine.RegisterScene("Main", 4, laid_out("Main", BuildMain));
  // On a set-top box Back in "browse" asks whether to go back to the launcher menu; a kiosk
  // offers a player no way out.
  engine.RegisterScene("browse", 5, [tvbox](Engine& e) {
    BuildCarousel(e, /*paid_session=*/false);
    if (tvbox) AddLauncherQuitPanel(e);
    LayOutScene(e, "browse");
  });
  engine.RegisterScene("Game", 6, laid_out("Game", [](Engine& e) { BuildCarousel(e, /*paid_session=*/true); }));
  // Reached by name only (`kiosk demo --scene demo`): no build index, no kiosk scene loads it.
  engine.RegisterScene(kDemoScene, -1, laid_out(kDemoScene, BuildDemo));
}

std::string FirstScene(const std::string& profile) {
  return profile == "tvbox" ? kLauncherScene : kProvisioningScene;
}

}  // namespace scenes
