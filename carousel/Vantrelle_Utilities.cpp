/*
 * Lists the children of scene objects as plain pointers in sibling order, where a null parent or
 * transform gives an empty list and so a count of 0, and holds the alphabet as a table built on
 * first use.
 */
#include "carousel/Vantrelle_Utilities.h"

#include "engine/core/game_object.h"
#include "engine/ui/transform.h"

namespace kiosk {
namespace {

void Collect(const engine::GameObject& parent, bool recursive,
             std::vector<engine::GameObject*>& out) {
  for (const auto& child : parent.Children()) {
    // The child goes in before its own descendants, so a tree of a (holding a1) and b comes out as
    // a, a1, b.
    out.push_back(child.get());
    if (recursive) Collect(*child, true, out);
  }
}

}  // namespace

std::vector<engine::GameObject*> Vantrelle_Utilities::GetChildren(
    const engine::GameObject* parent, bool recursive) {
  std::vector<engine::GameObject*> out;
  if (parent != nullptr) Collect(*parent, recursive, out);
  return out;
}

int Vantrelle_Utilities::GetActiveChildCount(const engine::Transform* transform) {
  return static_cast<int>(GetActiveChild(transform).size());
}

std::vector<engine::GameObject*> Vantrelle_Utilities::GetActiveChild(
    const engine::Transform* transform) {
  std::vector<engine::GameObject*> out;
  if (transform == nullptr) return out;
  for (const auto& child : transform->GetGameObject()->Children()) {
    if (child->ActiveSelf()) out.push_back(child.get());
  }
  return out;
}

const std::vector<std::string>& Vantrelle_Utilities::ABC() {
  // Entries are strings because the letter at index 14 takes two bytes in UTF-8.
  static const std::vector<std::string> letters = {
      "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
      "\u00d1", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  return letters;
}

}  // namespace kiosk
