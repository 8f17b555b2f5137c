#include "engine/ui/transform.h"

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace engine {
namespace {

std::string Vec3Text(const glm::vec3& v) {
  return fmt::format("({:g}, {:g}, {:g})", v.x, v.y, v.z);
}

}  // namespace

Transform* Transform::Parent() const {
  // Objects without a transform are skipped, so this is the nearest ancestor that has one, not
  // necessarily the direct parent.
  for (GameObject* up = GetGameObject()->Parent(); up != nullptr; up = up->Parent()) {
    if (Transform* t = FindTransform(*up)) return t;
  }
  return nullptr;
}

glm::mat4 Transform::LocalToWorldMatrix() const {
  // Scale applies first, then rotation, then translation: (1, 0, 0) scaled by 2, turned 90 degrees
  // about z and moved by (5, 0, 0) ends at (5, 2, 0).
  glm::mat4 local = glm::translate(glm::mat4(1.0f), LocalPosition()) *
                    glm::mat4_cast(localRotation) * glm::scale(glm::mat4(1.0f), localScale);
  const Transform* parent = Parent();
  return parent != nullptr ? parent->LocalToWorldMatrix() * local : local;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local_point) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(local_point, 1.0f));
}

// Needs a nonzero scale on each axis up the chain; otherwise the matrix has no inverse.
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world_point) const {
  return glm::vec3(WorldToLocalMatrix() * glm::vec4(world_point, 1.0f));
}

glm::vec3 Transform::Position() const {
  const Transform* parent = Parent();
  return parent != nullptr ? parent->TransformPoint(LocalPosition()) : LocalPosition();
}

void Transform::SetPosition(const glm::vec3& world_position) {
  const Transform* parent = Parent();
  SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(world_position)
                                     : world_position);
}

glm::quat Transform::Rotation() const {
  const Transform* parent = Parent();
  return parent != nullptr ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& world_rotation) {
  const Transform* parent = Parent();
  // Removes the parent's turn from the left, matching the order in Rotation(): under a parent at
  // 90 degrees about z, a world angle of 120 degrees stores 30.
  localRotation = parent != nullptr ? glm::inverse(parent->Rotation()) * world_rotation
                                    : world_rotation;
}

glm::vec3 Transform::LossyScale() const {
  const Transform* parent = Parent();
  return parent != nullptr ? parent->LossyScale() * localScale : localScale;
}

std::string Transform::DescribeFields() const {
  return "localPosition=" + Vec3Text(LocalPosition()) + " localScale=" + Vec3Text(localScale);
}

Transform& GetTransform(GameObject& object) {
  if (Transform* t = FindTransform(object)) return *t;
  return *object.AddComponent<Transform>();
}

Transform* FindTransform(const GameObject& object) {
  return static_cast<Transform*>(object.TransformSlot());
}

}  // namespace engine
