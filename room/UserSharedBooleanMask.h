// The 64 per-player status flags as one unsigned 64-bit number (a room player's customPlayerStatus).
#pragma once

#include "room/UserSharedBooleanType.h"

#include <cstdint>

namespace qb {

struct UserSharedBooleanMask {
  std::uint64_t bitArray = 0; // flag n is the bit of value 2 to the power n

  constexpr UserSharedBooleanMask() = default;
  constexpr explicit UserSharedBooleanMask(std::uint64_t bits) : bitArray(bits) {}
  constexpr explicit operator std::uint64_t() const { return bitArray; }

  constexpr bool operator[](UserSharedBooleanType type) const { return (bitArray & Bit(type)) != 0; }
  // Sets or clears one flag and leaves the other 63 unchanged.
  constexpr void Set(UserSharedBooleanType type, bool value) {
    bitArray = value ? (bitArray | Bit(type)) : (bitArray & ~Bit(type));
  }

private:
  static constexpr std::uint64_t Bit(UserSharedBooleanType type) {
    return std::uint64_t{1} << (static_cast<std::uint32_t>(type) & 63u);
  }
};

} // namespace qb
