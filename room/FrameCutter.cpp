// The receive buffer of one connection and its frame cutting.
#include "room/FrameCutter.h"

namespace qb {

FrameCutter::FrameCutter() : _recvBuffer(std::make_unique<std::uint8_t[]>(MAX_BUFFER_SIZE)) {}

std::span<std::uint8_t> FrameCutter::FreeSpace() {
  return {_recvBuffer.get() + _nRecvBufferSize, static_cast<std::size_t>(MAX_BUFFER_SIZE - _nRecvBufferSize)};
}

} // namespace qb
