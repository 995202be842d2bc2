// The shared random generator, and any number of private ones: xoshiro128** seeded through SplitMix64, with our
// own mapping to ranges, so one seed gives the same numbers on every platform, compiler and standard library.
// Its whole state can be saved and restored, so a reproducible draw (a face from a seed) can borrow the shared
// generator without disturbing it.
#pragma once

#include <array>
#include <cstdint>

namespace qb {

class Random {
public:
  using State = std::array<std::uint32_t, 4>;

  // Seeded with 0; the shared generator is seeded from the clock at start.
  Random() { InitState(0); }
  explicit Random(std::int32_t seed) { InitState(seed); }

  void InitState(std::int32_t seed);
  const State& state() const { return state_; }
  void SetState(const State& state) { state_ = state; }

  std::uint32_t NextUInt();
  // Uniform in [minInclusive, maxExclusive), without modulo bias; minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  // Uniform in [0, 1], both ends included, in steps of 1 / (2^24 - 1).
  float Value();

  // The process's shared generator. Main thread only.
  static Random& Shared();

private:
  State state_{};
};

} // namespace qb
