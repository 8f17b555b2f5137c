#include "scenes/PostSessionPanel.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"

namespace scenes {

void PostSessionPanel::OnCreate() { Refresh(); }

void PostSessionPanel::OnLateFrame() { Refresh(); }

void PostSessionPanel::Refresh() {
  if (panel == nullptr) return;
  const bool shown = kiosk::GameNetwork::isResertSystem && count != nullptr && !count->text.empty();
  if (panel->ActiveSelf() != shown) panel->SetActive(shown);
}

}  // namespace scenes
