// Packs queued room-server messages (id then payload) into one write: as many as fit, in queue order, each framed
// with its 4-byte little-endian payload length.
#pragma once

#include "room/wire/FrameBytes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace qb {

using RawMessage = std::vector<std::uint8_t>;

class FramePacker {
public:
  static constexpr std::size_t MAX_BUFFER_SIZE = kFrameBufferSize;
  // One write is at most MAX_BUFFER_SIZE - 1 bytes, so a frame of 8 + N bytes carries at most this payload.
  static constexpr std::size_t MaxSentPayload = kMaxPayloadToServer;
  // The largest message (id and payload) that can ever be written.
  static constexpr std::size_t MaxSentMessage = MaxSentPayload + 4;

  // Moves the longest prefix of `queue` whose frames total less than MAX_BUFFER_SIZE bytes into `buffer` (which
  // holds at least MAX_BUFFER_SIZE bytes) and returns the number of bytes written. Messages longer than
  // MaxSentMessage must never be queued: they would stop the queue.
  static std::size_t Pack(std::deque<RawMessage>& queue, std::span<std::uint8_t> buffer);
};

} // namespace qb
