// Fades a panel in or out through the alpha of its canvas group, on unscaled frame time, so a
// fade runs at the same speed while the game time is paused or scaled.
//
//   auto* fade = holder->AddComponent<kiosk::FadeCanvas>();
//   fade->canvasGroup = panel->GetComponent<engine::ui::CanvasGroup>();
//   fade->FadeTime = 0.2f;
//   fade->FadeIn();     // panel switched on, alpha 0 -> 1 over FadeTime
//   fade->FadeOut();    // alpha 1 -> 0, then the panel is switched off (DeactivateObject)
//
// Each start stops every routine of this component, so at most one fade runs; the new fade
// begins from its own fixed start (0 for in, 1 for out), not from the current alpha. A fade-in
// refreshes the visible tiles of the carousel (Vantrelle_Scroll::instance) at both of its ends;
// without a carousel the fade-in ends at its first step, leaving the panel as it was.
//
// Lifetime and threading: a scene component, main thread only. Its fades are routines owned
// by it: they end when it is destroyed or its own object is deactivated, so it belongs on an
// object that stays active (not on the panel it switches off). `canvasGroup` must outlive it.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine::ui {
class CanvasGroup;
}  // namespace engine::ui

namespace kiosk {

class FadeCanvas : public engine::Component {
 public:
  engine::ui::CanvasGroup* canvasGroup = nullptr;
  bool DeactivateObject = true;
  float FadeTime = 0.2f;

  // Stops every routine of this component, then starts FadeInNow.
  void FadeIn();
  // Stops every routine of this component, then starts FadeOutNow.
  void FadeOut();

  engine::Routine FadeInNow();
  engine::Routine FadeOutNow();

  std::string DescribeFields() const override;

 private:
  // Refreshes the carousel's visible tiles; false when the scene has no carousel.
  static bool ShowVisibleActiveButtons();
};

}  // namespace kiosk
