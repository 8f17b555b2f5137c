/*
 * Measures elapsed time and waits on the steady clock, and takes only the date from the system
 * clock, so changing the system date moves neither Now nor a wait.
 */
#include "engine/core/clock.h"

#include <thread>

namespace engine {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

double RealClock::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double RealClock::UnixTime() const {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void RealClock::WaitUntil(double t) {
  const double wait = t - Now();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace engine
