// Raw-image widget: shows a texture as it is, without a sprite (downloaded pictures, QR codes).
//
//   auto* code = object->AddComponent<engine::ui::RawImage>();
//   if (auto qr = engine::QrCode::Encode(url, 256, 256)) {
//     code->texture = std::make_shared<engine::Texture>(std::move(*qr));
//   }
//
// Lifetime and threading: a component, main thread only; the texture is shared.
#pragma once

#include <memory>
#include <string>

#include "engine/media/texture.h"
#include "engine/ui/ui_graphic.h"

namespace engine::ui {

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;

  std::string DescribeFields() const override;
};

}  // namespace engine::ui
