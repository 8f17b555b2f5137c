// Scene objects: a name, an active flag, children and components.
//
//   engine::GameObject* panel = engine.CreateObject("Panel", canvas);
//   auto* text = panel->AddComponent<Text>();
//   panel->SetActive(false);   // OnDisable for its components, routines end
//
// An object is active in the hierarchy when it and all its parents are active. Children are
// owned by their parent, root objects by their scene; Destroy is deferred to the end of the
// frame and takes the children along. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

class Component;
class Engine;
class Scene;

class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Engine& GetEngine() const { return engine_; }
  Scene* scene() const { return scene_; }

  bool ActiveSelf() const { return active_self_; }
  bool ActiveInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);
  bool IsDestroyPending() const { return destroy_pending_; }

  GameObject* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
  // Changes whenever a child comes or goes, moves among its siblings, is switched on or off,
  // is destroyed, or gains or loses a component: a layout can keep what it found until then.
  uint64_t ChildrenVersion() const { return children_version_; }
  GameObject* FindChild(const std::string& name) const;  // direct children, active or not
  // Moves this object under `new_parent` (null: to the root of its scene), keeping its flags.
  // Leaving a tree that is being destroyed saves it (unless Destroy was asked for it itself);
  // moving into one dooms it along with that tree.
  void SetParent(GameObject* new_parent);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }

  WeakRef<GameObject> GetWeakRef() const { return WeakRef<GameObject>(handle_); }
  HandleId handle_id() const { return handle_; }

  template <typename T, typename... Args>
  T* AddComponent(Args&&... args);
  template <typename T>
  T* GetComponent() const;
  template <typename T>
  std::vector<T*> GetComponents() const;
  template <typename T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // The object's transform component (the first one attached that marked itself as one), or
  // null; engine/ui/transform.h gives it its type.
  Component* TransformSlot() const { return transform_; }

  // Calls the method registered under `name` on every component of this object that has it.
  // Returns how many received it.
  int SendMessage(const std::string& name, const std::string& argument = {});

 private:
  friend class Engine;
  friend class Scene;

  Component* AttachComponent(std::unique_ptr<Component> component, uint8_t frame_steps);
  void PropagateActive(bool active);
  std::unique_ptr<GameObject> DetachFromParent();
  void SetSceneOfTree(Scene* scene);
  // Destroy marks after a move: what was asked for itself, or sits in a dying tree.
  void ApplyDestroyMark(bool inherited);
  void ChildChanged() { ++children_version_; }
  void NotifyParent() {
    if (parent_ != nullptr) parent_->ChildChanged();
  }

  Engine& engine_;
  std::string name_;
  HandleId handle_;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // set when placed in a scene
  bool destroy_pending_ = false;
  bool destroy_requested_ = false;  // Destroy was asked for this object itself
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Component* transform_ = nullptr;
  uint64_t children_version_ = 0;
};

}  // namespace engine

#include "engine/core/component.h"

namespace engine::detail {

// Which frame notifications T overrides: a member pointer to a notification T only inherits
// has Component's type. (An override must be public for this to see it.)
template <typename T>
constexpr uint8_t FrameStepsOf() {
  using Inherited = void (Component::*)();
  uint8_t steps = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnFirstFrame), Inherited>) steps |= Component::kFirstFrameStep;
  if constexpr (!std::is_same_v<decltype(&T::OnFixedStep), Inherited>) steps |= Component::kFixedStep;
  if constexpr (!std::is_same_v<decltype(&T::OnFrame), Inherited>) steps |= Component::kFrameStep;
  if constexpr (!std::is_same_v<decltype(&T::OnLateFrame), Inherited>) steps |= Component::kLateFrameStep;
  return steps;
}

}  // namespace engine::detail

template <typename T, typename... Args>
T* engine::GameObject::AddComponent(Args&&... args) {
  return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...),
                                         detail::FrameStepsOf<T>()));
}

template <typename T>
T* engine::GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <typename T>
std::vector<T*> engine::GameObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <typename T>
T* engine::GameObject::GetComponentInChildren(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (const auto& child : children_) {
    if (T* t = child->GetComponentInChildren<T>(include_inactive)) return t;
  }
  return nullptr;
}
