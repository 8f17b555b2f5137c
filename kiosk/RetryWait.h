// The wait before the next attempt of a request that failed: it starts at a first delay and
// doubles while failures go on, up to a ceiling; a success starts it over.
//
//   RetryWait wait_{1.0, 60.0};
//   ...on failure:  if (!IsInvoking("GetQueryVideo")) Invoke("GetQueryVideo", wait_.Next());
//   ...on success:  wait_.Reset();
//
// The caller keeps one pending attempt per kind of request (a delayed call by name, or a flag),
// so failures that come in together do not start parallel chains. A plain value type; main
// thread only, like the components that hold it.
#pragma once

#include <algorithm>

namespace kiosk {

class RetryWait {
 public:
  constexpr RetryWait(double first_seconds, double max_seconds)
      : first_(first_seconds), max_(max_seconds), next_(first_seconds) {}

  // The wait before this attempt; the one after it is twice as long (up to the ceiling).
  double Next() {
    const double wait = next_;
    next_ = std::min(next_ * 2, max_);
    ++failures_;
    return wait;
  }
  // The wait Next() would give, without counting a failure.
  double Peek() const { return next_; }
  void Reset() {
    next_ = first_;
    failures_ = 0;
  }
  int Failures() const { return failures_; }

 private:
  double first_;
  double max_;
  double next_;
  int failures_ = 0;
};

}  // namespace kiosk
