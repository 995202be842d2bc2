// Encodes a player's item table as the client decodes it: an int32 count and (int32 item id, int32 amount) pairs,
// little-endian; Base64 of those bytes; LZW of that text over 16-bit code units (codes 0-255 are single letters,
// new phrases from 256 up to 0xFFFF); and the code units written as a JSON string literal, every unit outside
// printable ASCII as a \u escape (so codes in the surrogate range travel as lone surrogate escapes).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qb::devserver {

std::string ItemTableBinary(const std::map<std::int32_t, std::int32_t>& items);
// LZW over the letters of `text` (each below 256).
std::u16string LzwCompress(std::string_view text);
// A JSON string literal, quotes included, that decodes to exactly these code units.
std::string JsonStringLiteral(std::u16string_view units);

// All of it: the JSON literal of the compressed item table.
std::string EncodeItemTable(const std::map<std::int32_t, std::int32_t>& items);

} // namespace qb::devserver
