// Decides whether a UI rectangle is on screen, from where its four corners land.
//
//   engine::Camera* camera = engine::Camera::Main(engine);
//   bool shown = kiosk::RendererExtensions::IsVisibleFrom(tile_rect, camera);
//   bool whole = kiosk::RendererExtensions::IsFullyVisibleFrom(tile_rect, camera);
//
// A corner counts when its screen point lies in [0, width) x [0, height) of the screen in
// pixels; its depth is not looked at, so a rectangle behind the camera may still count. A
// missing rectangle or camera counts no corners.
//
// Lifetime and threading: static, no state; main thread only, as it reads live transforms and
// the process-wide screen size.
#pragma once

namespace engine {
class Camera;
class RectTransform;
}  // namespace engine

namespace kiosk {

class RendererExtensions {
 public:
  RendererExtensions() = delete;

  // At least one corner on screen.
  static bool IsVisibleFrom(const engine::RectTransform* rectTransform,
                            const engine::Camera* camera);
  // All four corners on screen.
  static bool IsFullyVisibleFrom(const engine::RectTransform* rectTransform,
                                 const engine::Camera* camera);

 private:
  // 0 to 4.
  static int CountCornersVisibleFrom(const engine::RectTransform* rectTransform,
                                     const engine::Camera* camera);
};

}  // namespace kiosk
