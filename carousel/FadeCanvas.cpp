#include "carousel/FadeCanvas.h"

#include <algorithm>
#include <fmt/format.h>

#include "carousel/Vantrelle_Scroll.h"

#include "engine/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_canvas_group.h"

namespace kiosk {

void FadeCanvas::FadeIn() {
  StopAllRoutines();
  StartRoutine(FadeInNow(), "FadeInNow");
}

void FadeCanvas::FadeOut() {
  StopAllRoutines();
  StartRoutine(FadeOutNow(), "FadeOutNow");
}

bool FadeCanvas::ShowVisibleActiveButtons() {
  Vantrelle_Scroll* carousel = Vantrelle_Scroll::instance.Get();
  if (carousel == nullptr) return false;
  carousel->ShowVisibleActiveButtons();
  return true;
}

engine::Routine FadeCanvas::FadeInNow() {
  if (!ShowVisibleActiveButtons()) co_return;
  if (canvasGroup == nullptr) co_return;
  canvasGroup->alpha = 0;
  canvasGroup->GetGameObject()->SetActive(true);
  float t = 0;
  for (;;) {
    if (t > FadeTime || FadeTime <= 0) {  // no fade time: the end at once, never 0 / 0
      canvasGroup->alpha = 1;
      ShowVisibleActiveButtons();
      co_return;
    }
    // The alpha comes from t before this frame's increment: the first frame shows 0.
    canvasGroup->alpha = std::clamp(t / FadeTime, 0.0f, 1.0f);
    t += static_cast<float>(GetEngine().Time().unscaled_delta_time);
    co_await engine::EndOfFrame();
  }
}

engine::Routine FadeCanvas::FadeOutNow() {
  if (canvasGroup == nullptr) co_return;
  canvasGroup->alpha = 1;
  float t = 0;
  for (;;) {
    if (t > FadeTime || FadeTime <= 0) {  // no fade time: the end at once, never 0 / 0
      canvasGroup->alpha = 0;
      // Deactivating may stop this routine when the group sits on our own object: end here.
      if (DeactivateObject) canvasGroup->GetGameObject()->SetActive(false);
      co_return;
    }
    canvasGroup->alpha = 1 - std::clamp(t / FadeTime, 0.0f, 1.0f);
    t += static_cast<float>(GetEngine().Time().unscaled_delta_time);
    co_await engine::EndOfFrame();
  }
}

std::string FadeCanvas::DescribeFields() const {
  return fmt::format("DeactivateObject={} FadeTime={:g}", DeactivateObject ? "true" : "false",
                     FadeTime);
}

}  // namespace kiosk
