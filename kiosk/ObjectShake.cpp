#include "kiosk/ObjectShake.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/ui/transform.h"

namespace kiosk {

void ObjectShake::OnFirstFrame() {
  originPosition = engine::GetTransform(*GetGameObject()).LocalPosition();
}

void ObjectShake::OnFrame() {
  engine::Transform& transform = engine::GetTransform(*GetGameObject());
  const float dt = static_cast<float>(GetEngine().Time().delta_time);
  float t;
  if (isEnable) {
    t = timeCount < addDegreeTime ? timeCount + dt : addDegreeTime;
  } else if (timeCount > 0) {
    t = timeCount - dt;
  } else {
    transform.SetLocalPosition(originPosition);
    return;
  }
  timeCount = t;
  transform.SetLocalPosition(originPosition + glm::vec3(GetX(), GetY(), GetZ()));
}

float ObjectShake::Random(float amplitude) {
  const float a = amplitude * timeCount;
  return GetEngine().random().Range(-a, a);
}

float ObjectShake::GetX() { return Random(shakedegree.x); }
float ObjectShake::GetY() { return Random(shakedegree.y); }
// The z offset uses the y amplitude as well.
float ObjectShake::GetZ() { return Random(shakedegree.y); }

std::string ObjectShake::DescribeFields() const {
  return fmt::format("isEnable={} t={:.2f}", isEnable, timeCount);
}

}  // namespace kiosk
