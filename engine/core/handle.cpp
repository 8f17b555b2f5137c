/*
 * Hands out and retires the slots behind weak handles, reusing freed slots under a new generation
 * so that old ids stop resolving.
 */
#include "engine/core/handle.h"

namespace engine {

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

HandleId HandleTable::Register(void* target, Kind kind) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[index].target = target;
  slots_[index].kind = kind;
  return HandleId{index, slots_[index].generation};
}

void HandleTable::Unregister(HandleId id) {
  if (id.index == 0 || id.index >= slots_.size()) return;
  Slot& slot = slots_[id.index];
  // A second call with the same id stops here, so a slot cannot enter the free list twice.
  if (slot.generation != id.generation) return;
  slot.target = nullptr;
  slot.kind = Kind::kNone;
  ++slot.generation;  // every outstanding id for this slot goes stale
  free_.push_back(id.index);
}

}  // namespace engine
