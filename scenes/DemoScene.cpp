// The recycling-list demo screen ("demo"): a column of contact cells on its own canvas. No
// kiosk scene leads here; `kiosk demo --scene demo` opens it.
#include "carousel/PellucorDemo.h"
#include "engine/ui/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_text.h"
#include "scenes/SceneBuilders.h"

namespace scenes {

using engine::Engine;
using engine::GameObject;
using engine::RectTransform;

namespace {

engine::ui::Text* AddLabel(Engine& engine, GameObject* parent, const char* name, float x) {
  GameObject* object = engine.CreateObject(name, parent);
  auto* rect = object->AddComponent<RectTransform>();
  rect->sizeDelta = {300, 60};
  rect->anchoredPosition = {x, 0};
  auto* text = object->AddComponent<engine::ui::Text>();
  text->fontSize = 40;
  return text;
}

}  // namespace

void RegisterDemoTemplates(Engine& engine) {
  engine.resources().Add<engine::Template>(kDemoCellTemplate, std::make_shared<engine::Template>(
      [](GameObject& root) {
        Engine& engine = root.GetEngine();
        root.AddComponent<RectTransform>()->sizeDelta = {1000, 100};
        root.AddComponent<engine::ui::Image>();
        root.AddComponent<engine::ui::Button>();
        auto* cell = root.AddComponent<kiosk::DemoCell>();
        cell->nameLabel = AddLabel(engine, &root, "Name", -330);
        cell->genderLabel = AddLabel(engine, &root, "Gender", 0);
        cell->idLabel = AddLabel(engine, &root, "Id", 330);
      }));
}

void BuildDemo(Engine& engine) {
  GameObject* eye = engine.CreateObject("Main Camera");
  auto* camera = eye->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 540;
  camera->taggedMain = true;
  engine::GetTransform(*eye).SetPosition({0, 0, -10});
  GameObject* canvas = engine.CreateObject("Canvas");
  canvas->AddComponent<RectTransform>()->sizeDelta = {1920, 1080};
  auto* ui = canvas->AddComponent<engine::ui::Canvas>();
  ui->renderMode = engine::ui::Canvas::RenderMode::kScreenSpaceCamera;
  ui->worldCamera = camera;

  GameObject* view = engine.CreateObject("Pellucor", canvas);
  auto* viewport = view->AddComponent<RectTransform>();
  viewport->sizeDelta = {1000, 300};
  auto* scroll = view->AddComponent<engine::ui::ScrollRect>();
  scroll->horizontal = false;
  GameObject* content_object = engine.CreateObject("Content", view);
  auto* content = content_object->AddComponent<RectTransform>();
  content->sizeDelta = {1000, 0};
  content_object->AddComponent<engine::ui::VerticalLayoutGroup>()->spacing = 10;
  scroll->content = content;
  scroll->viewport = viewport;
  auto* list = view->AddComponent<engine::ui::RecyclingScrollList>();
  list->content = content;
  list->viewport = viewport;
  list->cellTemplate = kDemoCellTemplate;

  GameObject* holder = engine.CreateObject("PellucorDemo", canvas);
  auto* demo = holder->AddComponent<kiosk::PellucorDemo>();
  demo->_pellucor = list;
}

}  // namespace scenes
