// Clocks that drive the frame loop.
//
//   engine::VirtualClock clock;            // tests: time moves only when the engine advances it
//   clock.SetUnixTime(1767225600);         // put the kiosk on a date
//   engine::RealClock real;                // the executable: monotonic time, real sleeps
//
// A clock gives monotonic seconds since its start and wall-clock Unix seconds, and can wait
// until a monotonic time. The engine owns its clock; both are main-thread objects.
#pragma once

#include <chrono>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds since the clock started.
  virtual double Now() const = 0;
  // Wall-clock Unix time in seconds.
  virtual double UnixTime() const = 0;
  // Blocks (real clock) or jumps (virtual clock) until Now() >= t.
  virtual void WaitUntil(double t) = 0;
  virtual bool IsVirtual() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  double Now() const override;
  double UnixTime() const override;
  void WaitUntil(double t) override;
  bool IsVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
};

class VirtualClock final : public Clock {
 public:
  // Starts at a fixed, arbitrary date so runs are repeatable.
  static constexpr double kDefaultUnixStart = 1767225600.0;  // 2026-01-01 00:00:00 UTC

  double Now() const override { return now_; }
  double UnixTime() const override { return unix_start_ + now_; }
  void WaitUntil(double t) override {
    if (t > now_) now_ = t;
  }
  bool IsVirtual() const override { return true; }

  void AdvanceBy(double seconds) { now_ += seconds; }
  // Sets the wall clock so that UnixTime() now returns `unix_seconds`.
  void SetUnixTime(double unix_seconds) { unix_start_ = unix_seconds - now_; }

 private:
  double now_ = 0.0;
  double unix_start_ = kDefaultUnixStart;
};

}  // namespace engine
