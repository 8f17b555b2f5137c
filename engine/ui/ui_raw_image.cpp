#include "engine/ui/ui_raw_image.h"

#include <fmt/format.h>

namespace engine::ui {

std::string RawImage::DescribeFields() const {
  if (!texture) return "texture=none " + DescribeGraphic();
  return fmt::format("texture={} {}x{} {}", Quoted(texture->name()), texture->width(),
                     texture->height(), DescribeGraphic());
}

}  // namespace engine::ui
