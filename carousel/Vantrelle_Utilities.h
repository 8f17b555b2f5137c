// Child-object helpers of the carousel, and the alphabet its groups are named after.
//
//   for (engine::GameObject* child : kiosk::Vantrelle_Utilities::GetChildren(strip, false)) ...
//   int shown = kiosk::Vantrelle_Utilities::GetActiveChildCount(strip_rect);
//   auto* tile = kiosk::Vantrelle_Utilities::TryGetElement(tiles, 7);   // null past the end
//   for (const std::string& letter : kiosk::Vantrelle_Utilities::ABC()) ...   // "A" .. "Ñ" .. "Z"
//
// Lifetime and threading: static, no state; main thread only (it reads live objects).
#pragma once

#include <string>
#include <vector>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace kiosk {

class Vantrelle_Utilities {
 public:
  Vantrelle_Utilities() = delete;

  // Children in sibling order; with `recursive`, each followed by its descendants, depth first.
  static std::vector<engine::GameObject*> GetChildren(const engine::GameObject* parent,
                                                      bool recursive);
  // Direct children whose own active flag is set.
  static int GetActiveChildCount(const engine::Transform* transform);
  static std::vector<engine::GameObject*> GetActiveChild(const engine::Transform* transform);
  template <typename T>
  static T TryGetElement(const std::vector<T>& array, int index) {
    if (index < 0 || static_cast<size_t>(index) >= array.size()) return T{};
    return array[static_cast<size_t>(index)];
  }
  // The 27 letters "ABCDEFGHIJKLMNÑOPQRSTUVWXYZ", one UTF-8 text each.
  static const std::vector<std::string>& ABC();
};

}  // namespace kiosk
