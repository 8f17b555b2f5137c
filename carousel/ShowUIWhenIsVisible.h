// Shows a tile's content only while the tile's rectangle is on screen, so that a long strip
// draws only the tiles that can be seen.
//
//   auto* visibility = tile->AddComponent<kiosk::ShowUIWhenIsVisible>();
//   visibility->content = tile_content;                 // hidden while off screen
//   visibility->rectTransform = tile_rect;
//   visibility->UpdateNow();                            // content active iff on screen now
//
// Nothing refreshes the content on its own: it keeps the state of the last UpdateNow until the
// tile (on enable and disable) or the carousel (after moves and rebuilds) calls it again.
// Without a main camera every tile counts as off screen.
//
// Lifetime and threading: a scene component on each tile, main thread only. `content` and
// `rectTransform` are set in the tile template and live as long as the tile.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class Camera;
class GameObject;
class RectTransform;
}  // namespace engine

namespace kiosk {

class ShowUIWhenIsVisible : public engine::Component {
 public:
  engine::GameObject* content = nullptr;
  engine::RectTransform* rectTransform = nullptr;

  // `content` active if and only if `rectTransform` is visible from the main camera.
  void UpdateNow();
  // The same from a camera found once for many tiles (null: every tile counts as off screen).
  // Returns whether the tile is on screen (with or without a `content` to show).
  bool UpdateNow(const engine::Camera* camera);

  std::string DescribeFields() const override;
};

}  // namespace kiosk
