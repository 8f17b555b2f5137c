// Weak handles to engine objects and components.
//
//   engine::WeakRef<Panel> panel = this_panel->GetWeakRef<Panel>();
//   ...later, e.g. in a network completion:
//   if (Panel* p = panel.Get()) p->Show();
//
// Anything that fires later (delayed calls, routine wake-ups, network completions, the
// destruction queue) holds an id with a generation rather than a pointer. The id is resolved
// when it fires; an object that has been deleted in the meantime resolves to null, in release
// builds too. The table lives on the main thread: resolve handles only there (hand work from
// other threads over with Engine::PostToMain first).
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class GameObject;

struct HandleId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const HandleId&) const = default;
};

// Each slot knows whether it holds an object or a component, so a handle of one kind never
// resolves as the other.
class HandleTable {
 public:
  static HandleTable& Instance();

  HandleId Register(GameObject* target) { return Register(target, Kind::kObject); }
  HandleId Register(Component* target) { return Register(target, Kind::kComponent); }
  void Unregister(HandleId id);
  GameObject* ResolveObject(HandleId id) const {
    return static_cast<GameObject*>(Resolve(id, Kind::kObject));
  }
  Component* ResolveComponent(HandleId id) const {
    return static_cast<Component*>(Resolve(id, Kind::kComponent));
  }

 private:
  enum class Kind : uint8_t { kNone, kObject, kComponent };
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
    Kind kind = Kind::kNone;
  };
  HandleId Register(void* target, Kind kind);
  void* Resolve(HandleId id, Kind kind) const {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation && slot.kind == kind ? slot.target : nullptr;
  }

  std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 is never handed out
  std::vector<uint32_t> free_;
};

// T is Component (or a class derived from it) or GameObject. A handle of the other kind, or
// of a component of another type, resolves to null.
template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(HandleId id) : id_(id) {}

  T* Get() const {
    if constexpr (std::is_same_v<T, GameObject>) {
      return HandleTable::Instance().ResolveObject(id_);
    } else {
      static_assert(std::is_base_of_v<Component, T>, "WeakRef holds components or objects");
      Component* c = HandleTable::Instance().ResolveComponent(id_);
      if constexpr (std::is_same_v<T, Component>) {
        return c;
      } else {
        return c != nullptr ? dynamic_cast<T*>(c) : nullptr;
      }
    }
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  HandleId Id() const { return id_; }

 private:
  HandleId id_;
};

}  // namespace engine
