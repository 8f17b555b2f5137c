// The common part of the widgets that show something (Image, RawImage, Text): a tint colour,
// whether pointer hits stop on it, and whether it is visible at all.
//
//   auto* text = object->AddComponent<engine::ui::Text>();
//   text->color = engine::Color{0, 1, 0, 1};
//   for (auto* g : object->GetComponents<engine::ui::Graphic>()) g->color.a = 0.5f;  // a fade
//   bool shown = text->IsVisible();
//
// Lifetime and threading: components, main thread only. Nothing is drawn; visibility is worked
// out from the flags when asked.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/color.h"
#include "engine/core/component.h"

namespace engine::ui {

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // Active and enabled, and neither its own alpha nor the canvas groups above make it clear.
  bool IsVisible() const;

 protected:
  // "color=(r, g, b, a) raycastTarget=... visible=...", which each widget adds after its own
  // fields.
  std::string DescribeGraphic() const;
  // `text` in double quotes with quotes, backslashes and line breaks escaped, so that a dump
  // keeps one line per component.
  static std::string Quoted(std::string_view text);
};

}  // namespace engine::ui
