// The provisioning screen, first in the kiosk profile: the business code, then the loading screen.
#include "kiosk/LoadBusiness.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "scenes/ScenePieces.h"

namespace scenes {

void BuildProvisioning(engine::Engine& engine) {
  AddSessionObject(engine);
  engine::GameObject* object = engine.CreateObject("LoadBusiness");
  auto* screen = object->AddComponent<kiosk::LoadBusiness>();
  screen->FlmDialog = engine.CreateObject("FlmDialog", object);
  screen->FlmDialog->SetActive(false);
  screen->inputField =
      engine.CreateObject("inputField", screen->FlmDialog)->AddComponent<engine::ui::Text>();
  screen->Msg = engine.CreateObject("Msg", screen->FlmDialog)->AddComponent<engine::ui::Text>();
  screen->targetImage =
      engine.CreateObject("targetImage", screen->FlmDialog)->AddComponent<engine::ui::Image>();
}

}  // namespace scenes
