// Cuts a room-server byte stream into messages: [int32 LE length N][uint32 LE id][N payload bytes] per frame.
#pragma once

#include "room/wire/FrameBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace qb {

class FrameCutter {
public:
  static constexpr std::int32_t DATA_LEN = 4;
  static constexpr std::int32_t MSGID_LEN = 4;
  static constexpr std::int32_t MAX_BUFFER_SIZE = static_cast<std::int32_t>(kFrameBufferSize);
  // A received frame must fit whole in the buffer.
  static constexpr std::int32_t MaxReceivedPayload = static_cast<std::int32_t>(kMaxPayloadToClient);

  enum class Result { Ok, FramingError };

  FrameCutter();

  // The free tail of the buffer, where the next receive writes. Never empty after a successful Cut: a whole frame
  // always fits, so whatever stays buffered is shorter than the buffer.
  std::span<std::uint8_t> FreeSpace();
  // Accounts for `received` new bytes written into FreeSpace() and hands every complete message (id then
  // payload, without the length) to `deliver`, oldest first. An unfinished frame stays at the start of the buffer.
  // A length below 0 or above MaxReceivedPayload is a framing error; the messages before it are still delivered.
  template <class Deliver> Result Cut(std::size_t received, Deliver&& deliver);
  // Copies `bytes` in (in as many passes as the buffer needs) and cuts after each pass; for tests, fuzzing and
  // benchmarks that have the stream in memory.
  template <class Deliver> Result Feed(std::span<const std::uint8_t> bytes, Deliver&& deliver);

  std::int32_t BufferedSize() const { return _nRecvBufferSize; }
  void Clear() { _nRecvBufferSize = 0; }

private:
  std::unique_ptr<std::uint8_t[]> _recvBuffer;
  std::int32_t _nRecvBufferSize = 0;
};

template <class Deliver> FrameCutter::Result FrameCutter::Cut(std::size_t received, Deliver&& deliver) {
  _nRecvBufferSize += static_cast<std::int32_t>(received);
  std::uint8_t* buffer = _recvBuffer.get();
  std::int32_t offset = 0;
  Result result = Result::Ok;
  while (_nRecvBufferSize > DATA_LEN) {
    const std::int32_t n = ReadInt32Le(buffer + offset);
    if (n < 0 || n > MaxReceivedPayload) {
      result = Result::FramingError;
      break;
    }
    if (_nRecvBufferSize < DATA_LEN + MSGID_LEN + n) break;
    deliver(std::span<const std::uint8_t>(buffer + offset + DATA_LEN, static_cast<std::size_t>(MSGID_LEN + n)));
    offset += DATA_LEN + MSGID_LEN + n;
    _nRecvBufferSize -= DATA_LEN + MSGID_LEN + n;
  }
  if (result == Result::FramingError) {
    _nRecvBufferSize = 0;
  } else if (offset > 0 && _nRecvBufferSize > 0) {
    std::memmove(buffer, buffer + offset, static_cast<std::size_t>(_nRecvBufferSize));
  }
  return result;
}

template <class Deliver> FrameCutter::Result FrameCutter::Feed(std::span<const std::uint8_t> bytes, Deliver&& deliver) {
  while (!bytes.empty()) {
    std::span<std::uint8_t> free = FreeSpace();
    const std::size_t n = free.size() < bytes.size() ? free.size() : bytes.size();
    std::memcpy(free.data(), bytes.data(), n);
    bytes = bytes.subspan(n);
    if (Cut(n, deliver) == Result::FramingError) return Result::FramingError;
  }
  return Result::Ok;
}

} // namespace qb
