// The room-server frame: [int32 LE payload length N][uint32 LE message id][N bytes of UTF-8 JSON]. Its sizes and
// little-endian helpers, shared by the game's client and the local room server.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

inline constexpr std::size_t kFrameHeaderSize = 8;
// Both ends read into, and the client writes from, a buffer of this many bytes.
inline constexpr std::size_t kFrameBufferSize = 65535;
// The largest payload a client can receive: a whole frame fits its read buffer.
inline constexpr std::size_t kMaxPayloadToClient = kFrameBufferSize - kFrameHeaderSize;
// The largest payload a client can send: its writes are at most one byte short of the buffer.
inline constexpr std::size_t kMaxPayloadToServer = kFrameBufferSize - 1 - kFrameHeaderSize;

inline std::uint32_t ReadUInt32Le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t ReadInt32Le(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadUInt32Le(p)); }
inline void WriteUInt32Le(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

} // namespace qb
