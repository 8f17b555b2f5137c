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

class HandleTable {
 public:
  static HandleTable& Instance();

  HandleId Register(void* target);
  void Unregister(HandleId id);
  void* Resolve(HandleId id) const;

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 is never handed out
  std::vector<uint32_t> free_;
};

// T is Component (or a class derived from it) or GameObject.
template <typename T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(HandleId id) : id_(id) {}

  T* Get() const {
    void* p = HandleTable::Instance().Resolve(id_);
    if (p == nullptr) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) {
      return static_cast<T*>(static_cast<Component*>(p));
    } else {
      static_assert(std::is_same_v<T, GameObject>, "WeakRef holds components or objects");
      return static_cast<GameObject*>(p);
    }
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  HandleId id() const { return id_; }

 private:
  HandleId id_;
};

}  // namespace engine
