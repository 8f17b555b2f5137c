#include "engine/core/random.h"

namespace engine {

Random::Random() : generator_(std::random_device{}()) {}

int Random::Range(int min, int max_exclusive) {
  if (max_exclusive <= min) return min;
  return std::uniform_int_distribution<int>(min, max_exclusive - 1)(generator_);
}

float Random::Range(float min, float max) {
  const float result = min + (max - min) * Value();
  // Rounding of the product can step just past an end.
  const float low = min < max ? min : max;
  const float high = min < max ? max : min;
  return result < low ? low : (result > high ? high : result);
}

float Random::Value() {
  // Dividing by the largest output (not one past it) makes 1 reachable.
  return static_cast<float>(static_cast<double>(generator_()) /
                            static_cast<double>(std::mt19937::max()));
}

}  // namespace engine
