// Stage countdowns.
#include "game/StageClock.h"

#include "room/NetworkManager.h"

#include <algorithm>

namespace qb::StageClock {

// Turns a stage's start tick and length into the seconds left and into a fraction for bars and
// rings, keeping no state of its own.
float Remaining(std::int64_t startUTC, float length) {
  return RemainingAt(NetworkManager::GetCurrentServerUTC(), startUTC, length);
}

float RemainingAt(std::int64_t nowUTC, std::int64_t startUTC, float length) {
  // The negated comparison also catches a NaN length.
  if (!(length > 0)) return 0;
  // Subtracted as integers first, since full tick counts are too large for a double to hold
  // exactly. 25,000,000 ticks are 2.5 s, which leaves 7.5 of 10.
  const double elapsed = static_cast<double>(nowUTC - startUTC) / 1e7; // ticks of 100 ns
  return length - static_cast<float>(std::clamp(elapsed, 0.0, static_cast<double>(length)));
}

float RemainingFraction(float remaining, float length) {
  if (!(length > 0)) return 0;
  return std::clamp(remaining / length, 0.0f, 1.0f);
}

} // namespace qb::StageClock
