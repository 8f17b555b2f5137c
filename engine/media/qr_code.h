// QR-code encoder: text in, a black-on-white picture of exactly the asked size out.
//
//   std::optional<engine::Texture> code = engine::QrCode::Encode(url, 256, 256);
//   if (code) raw_image->texture = std::make_shared<engine::Texture>(std::move(*code));
//
// The text is encoded as bytes (so any UTF-8 text works as it is) at error-correction level M,
// in the smallest symbol that holds it, with a quiet zone of four modules on every side. The
// modules are stretched by nearest neighbour to fill width × height, so a module is 5 or 6
// pixels wide when 45 modules fill 256 pixels. Text too long for any QR symbol, or a size
// smaller than the symbol with its quiet zone, gives no texture and an error in the log.
//
// Lifetime and threading: stateless; Encode may be called from any thread.
#pragma once

#include <optional>
#include <string_view>

#include "engine/media/texture.h"

namespace engine {

class QrCode {
 public:
  static constexpr int kQuietZoneModules = 4;

  QrCode() = delete;

  static std::optional<Texture> Encode(std::string_view text, int width, int height);
};

}  // namespace engine
