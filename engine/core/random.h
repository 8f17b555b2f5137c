// Seedable random numbers.
//
//   engine::Random random(42);                 // or engine::Random random; for a fresh seed
//   int seconds = random.Range(1, 3);          // 1 or 2
//   float x = random.Range(-1.0f, 1.0f);       // both ends included
//   if (random.Value() < 0.25f) { ... }
//
// The same seed gives the same sequence on this standard library, so tests can seed and expect.
//
// Lifetime and threading: one instance per engine, owned by it and used on the main thread only.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  Random();  // seeded from std::random_device
  explicit Random(std::uint32_t seed) : generator_(seed) {}

  void Seed(std::uint32_t seed) { generator_.seed(seed); }

  // An integer in [min, max_exclusive); min when the range is empty.
  int Range(int min, int max_exclusive);
  // A float in [min, max], both ends included; the order of the bounds does not matter.
  float Range(float min, float max);
  // A float in [0, 1], both ends included.
  float Value();

 private:
  std::mt19937 generator_;
};

}  // namespace engine
