// The server's check of a drawing chunk before it is kept and relayed to other players: the Base64 text of
// [int32 LE line count L][L stroke records of 10 bytes][2-byte points], each stroke's points within the chunk.
#pragma once

#include <string>
#include <string_view>

namespace qb::devserver {

struct DrawingChunkShape {
  std::size_t lines = 0;
  std::size_t points = 0;
};

// True when `text` is a well-formed chunk; `shape` then holds its counts. Otherwise `error` says what failed
// (never quoting the text). Every count is checked in 64 bits against the bytes present.
bool CheckDrawingChunk(std::string_view text, DrawingChunkShape& shape, std::string& error);

} // namespace qb::devserver
