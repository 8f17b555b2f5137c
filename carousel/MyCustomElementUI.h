// A tile of the carousel strip: one game of the selected category, with its picture, two
// texts, what a launch needs (path and catalogue id) and the two preview-video addresses. A
// click selects the tile; a click on the selected tile launches its game.
//
//   // the tile template (scene data) fills the references
//   auto* tile = root.AddComponent<kiosk::MyCustomElementUI>();
//   tile->button = button;  tile->image = icon;  tile->title = title;  tile->version = version;
//   tile->myCustomData = root.AddComponent<kiosk::MyCustomData>();
//   tile->button->onClick.AddListener([tile] { tile->SelectThis_Click(); });
//   // the gamepad relay, on confirm
//   carousel->elements[carousel->selectedElementID]->SelectThis_Click();
//
// Lifetime and threading: a scene component on the tile's root, main thread only. Tiles are
// children of the carousel's strip and are destroyed by the carousel; they reach the carousel
// through Vantrelle_Scroll::instance and do nothing when it is gone. The 10 s lock after a
// launch and the underline refresh are delayed calls of the tile and die with it.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/color.h"

namespace engine {
class GameObject;
struct Sprite;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace kiosk {

class MyCustomData;
class Vantrelle_Group;
class MyCustomElementUI : public engine::Component {
 public:
  Vantrelle_Group* actualGroup = nullptr;
  engine::GameObject* Line = nullptr;
  int elementPos = 0;
  int elementID = 0;
  engine::ui::Button* button = nullptr;
  std::string path;
  engine::ui::Image* image = nullptr;
  std::shared_ptr<engine::Sprite> Bigimage;
  std::string showText;
  std::string index;
  std::string gamevideo;
  std::string smallgamevideo;
  engine::ui::Text* title = nullptr;
  engine::ui::Text* version = nullptr;
  MyCustomData* myCustomData = nullptr;

  void SelectThis_Click();
  void SelectThisImageOnly_Click();
  void ShowBtn();
  void Run();
  void UpdateTextsData();
  void SetTextsColor(const engine::Color& color);
  void SetID(int id) { elementID = id; }
  void SetImage(std::shared_ptr<engine::Sprite> sprite);


  void OnCreate() override;
  void OnFirstFrame() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroyed() override;
  std::string DescribeFields() const override;

 private:
  void RefreshVisibility();
};

}  // namespace kiosk
