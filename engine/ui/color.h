// A colour as red, green, blue and alpha, each from 0 to 1, as the widget models keep it.
//
//   engine::Color green{0, 1, 0, 1};
//   image->color = engine::Color::White();
//   log(green.ToString());   // "(0, 1, 0, 1)"
//
// Lifetime and threading: a plain value; use it anywhere.
#pragma once

#include <string>

namespace engine {

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;

  // "(r, g, b, a)" with up to three decimals, for scene dumps and test messages.
  std::string ToString() const;
};

}  // namespace engine
