// Pointer handlers of a carousel tile: a secondary-button click selects the tile without
// launching (Vantrelle_PointerHelper); a primary-button click is logged (LeftClickTracker).
//
//   tile_root.AddComponent<kiosk::Vantrelle_PointerHelper>()->songData = tile;
//   engine::ui::SendPointerClick(tile_root, right_click);   // tile selected, never launched
//
// Lifetime and threading: scene components on the tile, main thread only. `songData` is the
// tile on the same object.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui_pointer.h"

namespace kiosk {

class MyCustomElementUI;

class Vantrelle_PointerHelper : public engine::Component, public engine::ui::IPointerClickHandler {
 public:
  MyCustomElementUI* songData = nullptr;

  void OnPointerClick(const engine::ui::PointerEventData& eventData) override;
};

class LeftClickTracker : public engine::Component, public engine::ui::IPointerClickHandler {
 public:
  void OnPointerClick(const engine::ui::PointerEventData& eventData) override;
};

}  // namespace kiosk
