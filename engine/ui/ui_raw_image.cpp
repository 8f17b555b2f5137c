/*
 * Describes a raw image by its texture's name and size, or "none" without one, then the graphic
 * fields.
 */
#include "engine/ui/ui_raw_image.h"

#include <fmt/format.h>

namespace engine::ui {

std::string RawImage::DescribeFields() const {
  if (!texture) return "texture=none " + DescribeGraphic();
  return fmt::format("texture={} {}x{} {}", Quoted(texture->Name()), texture->Width(),
                     texture->Height(), DescribeGraphic());
}

}  // namespace engine::ui
