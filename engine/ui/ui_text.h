// Text widget: one text with its colour and font size.
//
//   auto* nickname = object->AddComponent<engine::ui::Text>();
//   nickname->text = "玩家";
//   nickname->fontSize = 24;
//   nickname->fontStyle = engine::ui::FontStyle::kBold;
//
// Lifetime and threading: a component, main thread only.
#pragma once

#include <string>

#include "engine/ui/ui_graphic.h"

namespace engine::ui {

enum class FontStyle { kNormal, kBold };

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::kNormal;

  std::string DescribeFields() const override;
};

}  // namespace engine::ui
