/*
 * Describes a text widget by its quoted text, font size, bold mark and graphic fields.
 */
#include "engine/ui/ui_text.h"

namespace engine::ui {

std::string Text::DescribeFields() const {
  return "text=" + Quoted(text) + " fontSize=" + std::to_string(fontSize) +
         (fontStyle == FontStyle::kBold ? " bold " : " ") + DescribeGraphic();
}

}  // namespace engine::ui
