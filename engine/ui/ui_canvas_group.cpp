/*
 * Answers how the canvas groups on an object and its ancestors combine. One upward walk feeds all
 * three queries: alpha multiplies through to the root, while the two permission checks stop at the
 * first group that refuses.
 */
#include "engine/ui/ui_canvas_group.h"

#include <fmt/format.h>

#include "engine/core/game_object.h"

namespace engine::ui {

namespace {

// Calls `fn` for every enabled group from `object` up to the root; stops when it returns false.
template <typename Fn>
void ForEachGroupUpwards(const GameObject& object, Fn&& fn) {
  for (const GameObject* o = &object; o != nullptr; o = o->Parent()) {
    for (const CanvasGroup* group : o->GetComponents<CanvasGroup>()) {
      // This return leaves both loops, so no further group on this object or above it is visited.
      if (group->Enabled() && !group->IsDestroyPending() && !fn(*group)) return;
    }
  }
}

}  // namespace

std::string CanvasGroup::DescribeFields() const {
  return fmt::format("alpha={:.3g} interactable={} blocksRaycasts={}", alpha, interactable,
                     blocksRaycasts);
}

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
  float alpha = 1.0f;
  ForEachGroupUpwards(object, [&](const CanvasGroup& group) {
    // Two nested groups at 0.5 give 0.25.
    alpha *= group.alpha;
    return true;
  });
  return alpha;
}

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
  bool allowed = true;
  ForEachGroupUpwards(object, [&](const CanvasGroup& group) {
    // Overwriting is enough: a false ends the walk, so no later group can turn it back to true.
    allowed = group.interactable;
    return allowed;
  });
  return allowed;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
  bool allowed = true;
  ForEachGroupUpwards(object, [&](const CanvasGroup& group) {
    allowed = group.blocksRaycasts;
    return allowed;
  });
  return allowed;
}

}  // namespace engine::ui
