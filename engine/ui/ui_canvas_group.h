// A canvas group: fades, locks or lets clicks through a whole branch of the UI at once.
//
//   auto* group = panel->AddComponent<engine::ui::CanvasGroup>();
//   group->alpha = 0.0f;            // every widget below is invisible
//   group->interactable = false;    // buttons below ignore clicks
//   float a = engine::ui::CanvasGroup::EffectiveAlpha(*button->GetGameObject());
//
// Groups multiply: a widget's alpha is the product of the enabled groups on its object and all
// its parents; one group that is not interactable, or that does not block raycasts, anywhere
// above a button makes that button unclickable.
//
// Lifetime and threading: a component like any other, main thread only.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine::ui {

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;

  std::string DescribeFields() const override;

  // Product of the alphas of the enabled groups on `object` and its parents.
  static float EffectiveAlpha(const GameObject& object);
  // False when an enabled group on `object` or a parent is not interactable.
  static bool AllowsInteraction(const GameObject& object);
  // False when an enabled group on `object` or a parent lets pointer hits pass through.
  static bool AllowsRaycasts(const GameObject& object);
};

}  // namespace engine::ui
