// Packing of the per-frame write.
#include "room/FramePacker.h"

#include "room/FrameCutter.h"

#include <cstring>

namespace qb {

std::size_t FramePacker::Pack(std::deque<RawMessage>& queue, std::span<std::uint8_t> buffer) {
  std::size_t index = 0;
  while (!queue.empty()) {
    const RawMessage& message = queue.front();
    const std::size_t l = message.size();
    if (index + 4 + l >= MAX_BUFFER_SIZE) break;
    WriteUInt32Le(buffer.data() + index, static_cast<std::uint32_t>(l - 4));
    std::memcpy(buffer.data() + index + 4, message.data(), l);
    index += 4 + l;
    queue.pop_front();
  }
  return index;
}

} // namespace qb
