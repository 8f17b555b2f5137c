/*
 * Passes a texture's pixels to libpng's simplified API, which writes the file in one call.
 */
#include "engine/testing/png_writer.h"

#include <png.h>

#include <cstring>

namespace engine::testing {

bool WritePng(const std::filesystem::path& path, const Texture& texture) {
  if (texture.Empty()) return false;
  png_image image;
  // libpng expects a zeroed struct with only the version and picture fields set; a stale `opaque`
  // pointer would be taken for its own state.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(texture.Width());
  image.height = static_cast<png_uint_32>(texture.Height());
  image.format = PNG_FORMAT_RGBA;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, texture.Pixels().data(),
                                         0 /* rows packed */, nullptr);
  png_image_free(&image);
  return ok != 0;
}

}  // namespace engine::testing
