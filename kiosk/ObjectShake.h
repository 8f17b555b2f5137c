// Makes a widget wobble around its place while enabled; the wobble grows over `addDegreeTime`
// seconds and shrinks at the same rate when switched off, then the widget rests on its place.
//
//   auto* shake = button->AddComponent<kiosk::ObjectShake>();
//   shake->isEnable = selected;   // the launcher menu wobbles its selected button only
//
// Lifetime and threading: a scene component, main thread only. It moves its object's own
// transform (engine::GetTransform).
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace kiosk {

class ObjectShake : public engine::Component {
 public:
  bool isEnable = true;
  glm::vec3 shakedegree{0.1f, 0.1f, 0.1f};
  float addDegreeTime = 2;

  float GetX();
  float GetY();
  float GetZ();
  float Ramp() const { return timeCount; }
  const glm::vec3& Origin() const { return originPosition; }

  void OnFirstFrame() override;
  void OnFrame() override;
  std::string DescribeFields() const override;

 private:
  float Random(float amplitude);

  glm::vec3 originPosition{0, 0, 0};
  float timeCount = 0;
};

}  // namespace kiosk
