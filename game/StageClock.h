// The countdowns of the round views: time left in a stage from its start (UTC ticks) and length (seconds) against
// the server clock estimate, and the rounding the shown seconds use.
#pragma once

#include <cmath>
#include <cstdint>

namespace qb::StageClock {

// length - elapsed, the elapsed time clamped to 0 ... length; 0 for a length of 0 or less.
float Remaining(std::int64_t startUTC, float length);
// The same at a given server time (UTC ticks).
float RemainingAt(std::int64_t nowUTC, std::int64_t startUTC, float length);
// The fraction of the stage still to run, 0 ... 1 (0 for a length of 0 or less).
float RemainingFraction(float remaining, float length);
// The nearest integer, exact halves to the even neighbour, whatever rounding mode the thread runs in.
inline float RoundHalfEven(float value) {
  if (!std::isfinite(value)) return value;
  float rounded = std::floor(value);
  const float fraction = value - rounded;
  if (fraction > 0.5f || (fraction == 0.5f && std::fmod(rounded, 2.0f) != 0.0f)) rounded += 1.0f;
  return rounded;
}

} // namespace qb::StageClock
