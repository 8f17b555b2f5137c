// The provisioning screen, first in the kiosk profile: the business code, then the loading screen.
#include "kiosk/LoadBusiness.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_text.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

namespace {

engine::ui::Text* AddText(engine::Engine& engine, engine::GameObject* parent, const char* name, const char* text) {
  auto* widget = engine.CreateObject(name, parent)->AddComponent<engine::ui::Text>();
  widget->text = text;
  return widget;
}

}  // namespace

void BuildProvisioning(engine::Engine& engine) {
  AddSessionObject(engine);
  engine::GameObject* object = engine.CreateObject("LoadBusiness");
  auto* screen = object->AddComponent<kiosk::LoadBusiness>();
  screen->FlmDialog = engine.CreateObject("FlmDialog", object);
  screen->FlmDialog->SetActive(false);
  // What the dialog is for, and how it is answered: an operator meets it once, on a new kiosk.
  AddText(engine, screen->FlmDialog, "Title", "设备开通");
  screen->targetImage =
      engine.CreateObject("targetImage", screen->FlmDialog)->AddComponent<engine::ui::Image>();
  // The code is typed into an input field; Enter submits it like the OK button.
  engine::GameObject* field = engine.CreateObject("inputField", screen->FlmDialog);
  auto* input = field->AddComponent<engine::ui::InputField>();
  input->textComponent = engine.CreateObject("Text", field)->AddComponent<engine::ui::Text>();
  input->placeholder = AddText(engine, field, "Placeholder", "请输入福利码");
  input->characterLimit = 32;
  input->onSubmit.AddListener([screen](const std::string&) { screen->OnClickOK(); });
  screen->inputField = input;
  AddText(engine, screen->FlmDialog, "Hint", "输入商户提供的福利码，按回车键（Enter）或点“确定”");
  engine::GameObject* ok = engine.CreateObject("OK", screen->FlmDialog);
  ok->AddComponent<engine::ui::Image>();
  ok->AddComponent<engine::ui::Button>()->onClick.AddListener([screen] { screen->OnClickOK(); });
  AddText(engine, ok, "Text", "确定");
  // The message has a strip of its own beside the dialog: showing and hiding it (with its
  // parent) never touches the dialog.
  engine::GameObject* strip = engine.CreateObject("MsgStrip", object);
  strip->SetActive(false);
  screen->Msg = engine.CreateObject("Msg", strip)->AddComponent<engine::ui::Text>();
}

}  // namespace scenes
