/*
 * Works out whether a widget can be seen and formats the dump fields that graphics share.
 */
#include "engine/ui/ui_graphic.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas_group.h"

namespace engine::ui {

bool Graphic::IsVisible() const {
  if (!IsActiveAndEnabled() || IsDestroyPending()) return false;
  // The group alphas are multiplied, so a single group at zero hides the widget whatever the
  // others hold.
  return color.a > 0.0f && CanvasGroup::EffectiveAlpha(*GetGameObject()) > 0.0f;
}

std::string Graphic::DescribeGraphic() const {
  return fmt::format("color={} raycastTarget={} visible={}", color.ToString(), raycastTarget,
                     IsVisible());
}

std::string Graphic::Quoted(std::string_view text) {
  std::string out = "\"";
  // Going byte by byte is fine for UTF-8: the escaped characters are ASCII and never occur inside
  // a multi-byte sequence.
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace engine::ui
