// Text widget: one text with its colour, font size and style, aligned inside its rectangle.
//
//   auto* nickname = object->AddComponent<engine::ui::Text>();
//   nickname->text = "玩家";
//   nickname->fontSize = 24;
//   nickname->fontStyle = engine::ui::FontStyle::kBold;
//   nickname->alignment = engine::ui::TextAnchor::kMiddleCenter;
//
// With `horizontalOverflow` at kWrap the screen breaks lines at the rectangle's width; with
// kOverflow a line runs on past it. Lines that do not fit the height are cut off by nothing:
// they show beyond the rectangle, as a label that grew would.
//
// Lifetime and threading: a component, main thread only.
#pragma once

#include <string>

#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_layout.h"

namespace engine::ui {

enum class FontStyle { kNormal, kBold };
enum class HorizontalWrapMode { kWrap, kOverflow };

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::kNormal;
  TextAnchor alignment = TextAnchor::kUpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::kWrap;

  std::string DescribeFields() const override;
};

}  // namespace engine::ui
