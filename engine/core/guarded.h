// The one guard around everything the engine calls back: component notifications, frame
// hooks, wait-until conditions, delayed calls, main-thread hand-offs and scene builders.
//
//   engine::Guarded([&] { component->OnEnable(); });   // an exception is logged, not thrown
//
// An exception escaping a callback is logged at exception level and swallowed, so one faulty
// component cannot stop the frame, skip what else the frame owed others, or escape a
// destructor. Returns whether the callback ended normally. Any thread (the log is).
#pragma once

#include <exception>

#include "engine/core/log.h"

namespace engine {

template <typename Fn>
bool Guarded(Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Exception("a callback ended with an exception that is not a std::exception");
  }
  return false;
}

}  // namespace engine
