/*
 * Finds the canvas an object belongs to by walking up its parents, and keeps the one screen size
 * that all canvases share.
 */
#include "engine/ui/ui_canvas.h"

#include "engine/core/game_object.h"

namespace engine::ui {
namespace {

// Not reset with any canvas: a changed size stays until the next SetScreenSize() call.
int screen_width = 1920;
int screen_height = 1080;

const char* ModeName(Canvas::RenderMode mode) {
  switch (mode) {
    case Canvas::RenderMode::kScreenSpaceOverlay: return "overlay";
    case Canvas::RenderMode::kScreenSpaceCamera: return "camera";
    case Canvas::RenderMode::kWorldSpace: return "world";
  }
  return "?";
}

}  // namespace

Canvas* Canvas::InParents(const GameObject* object) {
  // The walk starts at the object itself, and a null object simply yields null.
  for (; object != nullptr; object = object->Parent()) {
    if (auto* canvas = object->GetComponent<Canvas>()) return canvas;
  }
  return nullptr;
}

int Canvas::ScreenWidth() { return screen_width; }
int Canvas::ScreenHeight() { return screen_height; }

void Canvas::SetScreenSize(int width, int height) {
  screen_width = width;
  screen_height = height;
}

std::string Canvas::DescribeFields() const { return std::string("renderMode=") + ModeName(renderMode); }

}  // namespace engine::ui
