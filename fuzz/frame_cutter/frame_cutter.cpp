// Fuzzes the room-server frame cutter: the stream is fed in reads of fuzzer-chosen sizes and every message it
// delivers must match a plain reference reading of the whole stream, up to the first framing error.
#include "room/FrameCutter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The reference: frames read one after another from the whole stream.
bool Reference(const std::uint8_t* data, std::size_t size, std::vector<Bytes>& out) {
  std::size_t at = 0;
  while (size - at > 4) {
    const std::int32_t n = qb::ReadInt32Le(data + at);
    if (n < 0 || n > qb::FrameCutter::MaxReceivedPayload) return false;
    if (size - at < 8 + static_cast<std::size_t>(n)) break;
    out.emplace_back(data + at + 4, data + at + 8 + n);
    at += 8 + static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the read sizes: 1 to 256 bytes, varying through the stream.
  const std::uint8_t seed = data[0];
  ++data;
  --size;
  std::vector<Bytes> expected;
  const bool wellFormed = Reference(data, size, expected);

  qb::FrameCutter cutter;
  std::vector<Bytes> delivered;
  auto deliver = [&](auto m) {
    if (m.size() < 4) std::abort();
    delivered.emplace_back(m.begin(), m.end());
  };
  bool error = false;
  std::size_t at = 0;
  std::uint32_t step = seed;
  while (at < size && !error) {
    step = step * 1103515245u + 12345u;
    auto space = cutter.FreeSpace();
    if (space.empty()) std::abort(); // a whole frame always fits, so some space always remains
    std::size_t n = 1 + (step >> 16) % 256;
    n = std::min({n, space.size(), size - at});
    std::memcpy(space.data(), data + at, n);
    at += n;
    error = cutter.Cut(n, deliver) == qb::FrameCutter::Result::FramingError;
  }
  // Fed whole, the cutter finds a framing error exactly when the reference does, and delivers the same messages
  // before it.
  if (error == wellFormed) std::abort();
  if (delivered != expected) std::abort();
  return 0;
}
