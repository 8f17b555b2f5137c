// The engine's view of time for the current frame. Read it through Engine::Time().
#pragma once

#include <cstdint>

namespace engine {

struct FrameTime {
  double time = 0.0;                  // game time: scaled, advances with the frames
  double unscaled_time = 0.0;         // like `time`, ignoring the time scale
  double delta_time = 0.0;            // game seconds of the current frame (fixed step while in one)
  double unscaled_delta_time = 0.0;
  double fixed_delta_time = 0.02;
  double fixed_time = 0.0;            // game time of the last fixed step
  double time_scale = 1.0;
  double realtime_since_startup = 0.0;
  double unix_time = 0.0;             // wall clock, Unix seconds
  uint64_t frame_count = 0;           // frames begun so far
  int target_frame_rate = 30;
  bool in_fixed_step = false;
};

// Comparisons of accumulated float time allow for rounding: 15 frames of 1/30 s reach 0.5 s.
inline constexpr double kTimeEpsilon = 1e-7;

}  // namespace engine
