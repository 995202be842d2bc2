// A colour packed as four 8-bit channels, the form vertices and pixels carry.
#pragma once

#include <cstdint>

namespace qb {

struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  friend constexpr bool operator==(Rgba8, Rgba8) = default;
};

} // namespace qb
