// Image widget: shows a sprite, tinted by its colour.
//
//   auto* head = object->AddComponent<engine::ui::Image>();
//   head->sprite = std::make_shared<engine::Sprite>(texture);
//   head->SetEnabled(head->sprite != nullptr);
//
// Lifetime and threading: a component, main thread only. The sprite is shared, so a sprite
// kept elsewhere (a cache, a static) stays valid after the widget is gone.
#pragma once

#include <memory>
#include <string>

#include "engine/media/sprite.h"
#include "engine/ui/ui_graphic.h"

namespace engine::ui {

class Image : public Graphic {
 public:
  std::shared_ptr<Sprite> sprite;
  // Without a sprite the screen shows the plain colour (a panel); a picture holder that waits
  // for a download turns this off so that it shows nothing until its picture is there.
  bool drawWithoutSprite = true;

  std::string DescribeFields() const override;
};

}  // namespace engine::ui
