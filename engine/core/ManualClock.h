// A clock that moves only when told to, for tests and deterministic runs: monotonic time and UTC advance together.
#pragma once

#include "engine/core/Clock.h"

#include <chrono>

namespace qb {

class ManualClock final : public Clock {
public:
  explicit ManualClock(std::chrono::system_clock::time_point utcAtZero = std::chrono::system_clock::time_point{
                           std::chrono::seconds(1'767'225'600)}) // 2026-01-01T00:00:00Z
      : utcAtZero_(utcAtZero) {}

  double Now() const override { return now_; }
  std::chrono::system_clock::time_point UtcNow() const override {
    return utcAtZero_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(now_));
  }

  void Advance(double seconds) { now_ += seconds; }
  // Precondition: seconds >= Now() (the clock is monotonic).
  void Set(double seconds) { now_ = seconds; }
  void SetUtcAtZero(std::chrono::system_clock::time_point utc) { utcAtZero_ = utc; }

private:
  double now_ = 0;
  std::chrono::system_clock::time_point utcAtZero_;
};

} // namespace qb
