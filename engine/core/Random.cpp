// xoshiro128** (Blackman and Vigna), SplitMix64 seeding, Lemire's bounded integers.
#include "engine/core/Random.h"

#include <chrono>

namespace qb {

namespace {
// Produces repeatable pseudo-random numbers from four 32-bit words of state. InitState fills them
// from a seed, NextUInt advances them, and the integer and float helpers draw through it, so the
// same seed and the same calls give the same results.
constexpr std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
} // namespace

void Random::InitState(std::int32_t seed) {
  // Going through uint32 avoids sign extension: -1 starts as 4294967295.
  std::uint64_t x = static_cast<std::uint32_t>(seed);
  for (std::size_t i = 0; i < 2; ++i) {
    x += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The mixing is one-to-one and the two inputs differ, so the four words are never all zero, a
    // state the generator could not leave.
    state_[2 * i] = static_cast<std::uint32_t>(z);
    state_[2 * i + 1] = static_cast<std::uint32_t>(z >> 32);
  }
}

std::uint32_t Random::NextUInt() {
  State& s = state_;
  const std::uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const std::uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Subtracted in 64 bits, as the width of the full int range overflows int.
  const std::uint32_t range =
      static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - static_cast<std::int64_t>(minInclusive));
  std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * range;
  std::uint32_t low = static_cast<std::uint32_t>(m);
  if (low < range) {
    // Redraws remove the bias. For a range of 6 the threshold is 4: draw 0xC0000000 gives high
    // word 4 and a large low word, and is kept; 0x80000000 gives low word 0 and is redrawn.
    const std::uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(NextUInt()) * range;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(m >> 32));
}

// Keeps 24 bits, which a float holds exactly; dividing by the largest such value makes both 0 and
// 1 reachable.
float Random::Value() { return static_cast<float>(NextUInt() >> 8) / 16777215.0f; }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

Random& Random::Shared() {
  static Random shared(static_cast<std::int32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  return shared;
}

} // namespace qb
