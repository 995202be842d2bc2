// Where the engine reads time: a monotonic seconds counter for frames and real time, and the UTC wall clock.
// The engine samples Now() once per frame; tests inject a ManualClock.
#pragma once

#include <chrono>

namespace qb {

class Clock {
public:
  virtual ~Clock() = default;
  // Monotonic seconds from an arbitrary origin; never goes backwards.
  virtual double Now() const = 0;
  virtual std::chrono::system_clock::time_point UtcNow() const = 0;
};

// The real clocks: std::chrono::steady_clock and system_clock.
class SteadyClock final : public Clock {
public:
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  std::chrono::system_clock::time_point UtcNow() const override { return std::chrono::system_clock::now(); }
};

} // namespace qb
