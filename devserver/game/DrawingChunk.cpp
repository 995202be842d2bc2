// Checking a drawing chunk's layout.
#include "devserver/game/DrawingChunk.h"

#include "platform/base64/Base64.h"

#include <cstdint>
#include <vector>

namespace qb::devserver {
namespace {

// Decodes the Base64 text and checks its sizes from the outside in: the line count, the line
// table, then each stroke's range of points. Each check makes the reads of the next one stay
// inside the buffer. The shape is written only after all of them have passed.
constexpr std::uint64_t kHeaderBytes = 4;
constexpr std::uint64_t kLineBytes = 10;
constexpr std::uint64_t kPointBytes = 2;

std::uint32_t U16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

} // namespace

bool CheckDrawingChunk(std::string_view text, DrawingChunkShape& shape, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!base64::Decode(text, bytes, error)) {
    error = "not Base64: " + error;
    return false;
  }
  if (bytes.size() < kHeaderBytes) {
    error = "shorter than its line count";
    return false;
  }
  const auto count = static_cast<std::int32_t>(U32(bytes.data()));
  if (count < 0) {
    error = "negative line count";
    return false;
  }
  const std::uint64_t lines = static_cast<std::uint64_t>(count);
  if (kHeaderBytes + kLineBytes * lines > bytes.size()) {
    error = "line table longer than the chunk";
    return false;
  }
  // What follows the line table is points. With one line and 20 bytes, (20 - 4 - 10) / 2 gives 3;
  // an odd last byte is ignored by the division.
  const std::uint64_t points = (bytes.size() - kHeaderBytes - kLineBytes * lines) / kPointBytes;
  for (std::uint64_t i = 0; i < lines; ++i) {
    const std::uint8_t* line = bytes.data() + kHeaderBytes + kLineBytes * i;
    // Both values are widened to 64 bits, so their sum cannot wrap at 65536.
    const std::uint64_t start = U16(line + 6), n = U16(line + 8);
    if (start + n > points) {
      error = "stroke " + std::to_string(i) + " reaches past the chunk's points";
      return false;
    }
  }
  shape.lines = static_cast<std::size_t>(lines);
  shape.points = static_cast<std::size_t>(points);
  return true;
}

} // namespace qb::devserver
