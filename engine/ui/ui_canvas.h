// The root of a UI: how its rectangles reach the screen, and the screen's size in pixels.
//
//   auto* canvas = root->AddComponent<engine::ui::Canvas>();
//   canvas->renderMode = engine::ui::Canvas::RenderMode::kScreenSpaceCamera;
//   canvas->worldCamera = camera;
//   root->AddComponent<engine::RectTransform>()->sizeDelta = {1920, 1080};
//   engine::ui::Canvas* mine = engine::ui::Canvas::InParents(widget_object);
//   engine::ui::Canvas::SetScreenSize(1280, 720);    // tests: a smaller screen
//
// Overlay canvases cover the screen in pixels; camera and world canvases are placed by their
// own rectangle transform. Nothing sizes the canvas rectangle on its own: the scene sets it.
//
// Lifetime and threading: a component, main thread only. The screen size is process-wide and
// starts at 1920 x 1080.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class Camera;
}  // namespace engine

namespace engine::ui {

class Canvas : public Component {
 public:
  enum class RenderMode { kScreenSpaceOverlay, kScreenSpaceCamera, kWorldSpace };

  RenderMode renderMode = RenderMode::kScreenSpaceOverlay;
  // The camera of a camera or world canvas; null: the main camera.
  Camera* worldCamera = nullptr;
  // Outermost canvases of one kind are drawn in rising order, scene order among equals.
  int sortingOrder = 0;

  // The nearest canvas on `object` or above it, or null.
  static Canvas* InParents(const GameObject* object);

  static int ScreenWidth();
  static int ScreenHeight();
  static void SetScreenSize(int width, int height);

  std::string DescribeFields() const override;
};

}  // namespace engine::ui
