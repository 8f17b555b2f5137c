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
  // The message has a strip of its own beside the dialog: showing and hiding it (with its
  // parent) never touches the dialog.
  engine::GameObject* strip = engine.CreateObject("MsgStrip", object);
  strip->SetActive(false);
  screen->Msg = engine.CreateObject("Msg", strip)->AddComponent<engine::ui::Text>();
  screen->targetImage =
      engine.CreateObject("targetImage", screen->FlmDialog)->AddComponent<engine::ui::Image>();
}

}  // namespace scenes
