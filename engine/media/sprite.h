// A sprite: a texture to show on an image widget, and the name the scene dump shows for it.
//
//   auto texture = std::make_shared<engine::Texture>(64, 64, "head");
//   auto sprite = std::make_shared<engine::Sprite>(texture);          // named "head"
//   image->sprite = sprite;
//
// The sprite always covers its whole texture; nothing is drawn, so no rectangle or pivot is kept.
//
// Lifetime and threading: a plain value that shares its texture; widgets and caches share
// sprites through std::shared_ptr. Not synchronised.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/media/texture.h"

namespace engine {

struct Sprite {
  Sprite() = default;
  // Without a name the sprite takes its texture's.
  explicit Sprite(std::shared_ptr<Texture> texture_in, std::string name_in = {})
      : name(name_in.empty() && texture_in ? texture_in->Name() : std::move(name_in)),
        texture(std::move(texture_in)) {}

  std::string name;
  std::shared_ptr<Texture> texture;
};

}  // namespace engine
