// Where an object sits: a position, rotation and scale relative to its parent, and the same in
// the world, worked out through the parent chain.
//
//   engine::Transform& t = engine::GetTransform(*object);     // added on first use
//   t.SetLocalPosition({0, 0, -10});
//   t.localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
//   glm::vec3 world = t.Position();                           // through every parent
//   t.SetPosition({5, 0, 0});                                 // keeps the parent, moves the object
//
// An object has at most one transform: UI objects add a RectTransform (which is a Transform)
// before anything asks for their transform; GetTransform adds a plain one to objects that have
// none. A parent without a transform counts as the identity. World values are computed when
// asked, never cached, so a moved parent applies at once. The lossy scale multiplies the scales
// axis by axis and ignores the skew that rotation and uneven scale together would make.
//
// Lifetime and threading: components, owned by their object; main thread only.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/component.h"

namespace engine {

class Transform : public Component {
 public:
  Transform() { MarkAsTransform(); }

  glm::quat localRotation{1, 0, 0, 0};
  glm::vec3 localScale{1, 1, 1};

  // Position in the parent's space. A RectTransform derives x and y from its anchors.
  virtual glm::vec3 LocalPosition() const { return local_position_; }
  virtual void SetLocalPosition(const glm::vec3& position) { local_position_ = position; }

  // The transform of the parent object, or null (no parent, or a parent without one).
  Transform* Parent() const;

  // This object's space to the world's, and back.
  glm::mat4 LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
  glm::vec3 TransformPoint(const glm::vec3& local_point) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world_point) const;

  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& world_position);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& world_rotation);
  glm::vec3 LossyScale() const;
  // The local +z axis in the world: where a camera on this object looks.
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }

  std::string DescribeFields() const override;
  bool IsRect() const { return is_rect_; }

 protected:
  glm::vec3 local_position_{0, 0, 0};
  bool is_rect_ = false;  // a RectTransform: geometry casts without searching
};

// The transform of `object`, adding a plain one when it has none.
Transform& GetTransform(GameObject& object);
// The transform of `object`, or null; never adds one.
Transform* FindTransform(const GameObject& object);

}  // namespace engine
