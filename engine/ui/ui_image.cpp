/*
 * Puts the sprite's quoted name, or a bare none, before the shared fields.
 */
#include "engine/ui/ui_image.h"

namespace engine::ui {

std::string Image::DescribeFields() const {
  const std::string name = sprite ? Quoted(sprite->name) : "none";
  return "sprite=" + name + " " + DescribeGraphic();
}

}  // namespace engine::ui
