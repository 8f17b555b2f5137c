/*
 * Sorts pointer clicks by button: a secondary click calls the tile's select-only method and so
 * cannot reach the launch branch, while a primary click is just written to the log.
 */
#include "carousel/Vantrelle_PointerHelper.h"

#include "carousel/MyCustomElementUI.h"
#include "engine/core/log.h"

namespace kiosk {

void Vantrelle_PointerHelper::OnPointerClick(const engine::ui::PointerEventData& eventData) {
  if (eventData.button == engine::ui::PointerButton::kRight && songData != nullptr) {
    songData->SelectThisImageOnly_Click();
  }
}

void LeftClickTracker::OnPointerClick(const engine::ui::PointerEventData& eventData) {
  if (eventData.button == engine::ui::PointerButton::kLeft) engine::Log::Info("Left Click detected");
}

}  // namespace kiosk
