// The provisioning screen, first in the kiosk profile: the business code, then the loading screen.
#include "kiosk/LoadBusiness.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_text.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

void BuildProvisioning(engine::Engine& engine) {
  AddSessionObject(engine);
  engine::GameObject* object = engine.CreateObject("LoadBusiness");
  auto* screen = object->AddComponent<kiosk::LoadBusiness>();
  screen->FlmDialog = engine.CreateObject("FlmDialog", object);
  screen->FlmDialog->SetActive(false);
  // The code is typed into an input field; Enter submits it like the OK button.
  engine::GameObject* field = engine.CreateObject("inputField", screen->FlmDialog);
  auto* input = field->AddComponent<engine::ui::InputField>();
  input->textComponent = engine.CreateObject("Text", field)->AddComponent<engine::ui::Text>();
  input->placeholder = engine.CreateObject("Placeholder", field)->AddComponent<engine::ui::Text>();
  input->characterLimit = 32;
  input->onSubmit.AddListener([screen](const std::string&) { screen->OnClickOK(); });
  screen->inputField = input;
  engine::GameObject* ok = engine.CreateObject("OK", screen->FlmDialog);
  ok->AddComponent<engine::ui::Image>();
  ok->AddComponent<engine::ui::Button>()->onClick.AddListener([screen] { screen->OnClickOK(); });
  // The message has a strip of its own beside the dialog: showing and hiding it (with its
  // parent) never touches the dialog.
  engine::GameObject* strip = engine.CreateObject("MsgStrip", object);
  strip->SetActive(false);
  screen->Msg = engine.CreateObject("Msg", strip)->AddComponent<engine::ui::Text>();
  screen->targetImage =
      engine.CreateObject("targetImage", screen->FlmDialog)->AddComponent<engine::ui::Image>();
}

}  // namespace scenes
