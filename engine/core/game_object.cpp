#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), handle_(HandleTable::Instance().Register(this)) {}

// The handle goes first, so weak references already resolve to null while children and components
// are torn down. Children are deleted before this object's own components.
GameObject::~GameObject() {
  HandleTable::Instance().Unregister(handle_);
  children_.clear();
  // Routines first, while every component of the object is still whole.
  for (auto& c : components_) c->StopAllRoutines();
  for (auto& c : components_) engine_.OnComponentGone(c.get());
  components_.clear();
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component, uint8_t frame_steps) {
  Component* raw = component.get();
  raw->object_ = this;
  raw->frame_steps_ = frame_steps;
  if (raw->is_transform_ && transform_ == nullptr) transform_ = raw;
  raw->destroy_pending_ = destroy_pending_;
  components_.push_back(std::move(component));
  NotifyParent();
  engine_.OnComponentAttached(raw);
  if (active_in_hierarchy_ && !destroy_pending_) engine_.ActivateComponent(raw);
  return raw;
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  NotifyParent();
  const bool now = active && (parent_ == nullptr || parent_->active_in_hierarchy_);
  if (now != active_in_hierarchy_) PropagateActive(now);
}

void GameObject::PropagateActive(bool active) {
  // Set before the notifications, so a nested SetActive compares against the new state.
  active_in_hierarchy_ = active;
  // Index loops: notifications may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (active) {
      engine_.ActivateComponent(c);
    } else {
      engine_.DeactivateComponent(c);
    }
    if (active_in_hierarchy_ != active) return;  // a notification flipped us back
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    GameObject* child = children_[i].get();
    // A child switched off itself stays off, and its subtree with it.
    if (child->active_self_ && child->active_in_hierarchy_ != active) {
      child->PropagateActive(active);
    }
  }
}

GameObject* GameObject::FindChild(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
  }
  return nullptr;
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
  auto& siblings = parent_ != nullptr ? parent_->children_ : scene_->roots_;
  // From the end: children made last and taken away first (a strip torn down from its end)
  // are found at once and leave nothing to shift.
  auto it = std::find_if(siblings.rbegin(), siblings.rend(),
                         [this](const auto& p) { return p.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  siblings.erase(std::next(it).base());
  NotifyParent();
  parent_ = nullptr;
  return self;
}

void GameObject::SetSceneOfTree(Scene* scene) {
  scene_ = scene;
  for (const auto& child : children_) child->SetSceneOfTree(scene);
}

void GameObject::SetParent(GameObject* new_parent) {
  if (new_parent == parent_) return;
  for (GameObject* p = new_parent; p != nullptr; p = p->parent_) {
    if (p == this) return;  // would make a cycle
  }
  Scene* target_scene = new_parent != nullptr ? new_parent->scene_ : scene_;
  std::unique_ptr<GameObject> self = DetachFromParent();
  parent_ = new_parent;
  if (new_parent != nullptr) {
    new_parent->children_.push_back(std::move(self));
    new_parent->ChildChanged();
  } else {
    target_scene->roots_.push_back(std::move(self));
  }
  if (target_scene != scene_) {
    SetSceneOfTree(target_scene);
  }
  ApplyDestroyMark(parent_ != nullptr && parent_->destroy_pending_);
  const bool now = active_self_ && (parent_ == nullptr || parent_->active_in_hierarchy_);
  if (now != active_in_hierarchy_) PropagateActive(now);
}

void GameObject::ApplyDestroyMark(bool inherited) {
  destroy_pending_ = inherited || destroy_requested_;
  for (const auto& c : components_) {
    // A component can keep its mark for its own reasons even when the object's is lifted.
    c->destroy_pending_ = destroy_pending_ || c->destroy_requested_ || c->destroy_notified_;
  }
  for (const auto& child : children_) child->ApplyDestroyMark(destroy_pending_);
}

int GameObject::SiblingIndex() const {
  const auto& siblings = parent_ != nullptr ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  auto& siblings = parent_ != nullptr ? parent_->children_ : scene_->roots_;
  const int from = SiblingIndex();
  const int last = static_cast<int>(siblings.size()) - 1;
  const int to = std::clamp(index, 0, last);
  if (from < 0 || from == to) return;
  std::unique_ptr<GameObject> self = std::move(siblings[from]);
  siblings.erase(siblings.begin() + from);
  siblings.insert(siblings.begin() + to, std::move(self));
  NotifyParent();
}

int GameObject::SendMessage(const std::string& name, const std::string& argument) {
  int received = 0;
  // By index, since a called method may add components; those land at the end and are asked too.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->HasMethod(name)) {
      c->CallMethod(name, argument);
      ++received;
    }
  }
  return received;
}

}  // namespace engine
