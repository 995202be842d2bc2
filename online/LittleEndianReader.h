// Reads little-endian integers from a byte span, refusing to read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qb {

class LittleEndianReader {
public:
  LittleEndianReader() = default;
  explicit LittleEndianReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Remaining() const { return bytes_.size() - position_; }

  // False, with nothing consumed, when fewer than four bytes remain.
  bool ReadInt32(std::int32_t& out) {
    if (Remaining() < 4) return false;
    const std::uint8_t* p = bytes_.data() + position_;
    out = static_cast<std::int32_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                                    (std::uint32_t{p[3]} << 24));
    position_ += 4;
    return true;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

} // namespace qb
