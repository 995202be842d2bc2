// Base64 encoding and strict decoding.
#include "platform/base64/Base64.h"

#include <array>

namespace qb::base64 {

namespace {

// Converts bytes to Base64 and back in groups of three bytes and four characters, through a 24-bit
// word cut into six-bit indices. Both directions share this alphabet: Encode indexes it, and
// Decode uses a reverse table built from it at compile time.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  // -1 marks every byte outside the alphabet. '=' is one of them, so misplaced padding fails like
  // any other bad character.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

} // namespace

std::string Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text.push_back(kAlphabet[(v >> 18) & 63]);
    text.push_back(kAlphabet[(v >> 12) & 63]);
    text.push_back(kAlphabet[(v >> 6) & 63]);
    text.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // A short tail is filled with zero bits: the single byte 0x4D gives indices 19 and 16, so
    // "TQ==".
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    text.push_back(kAlphabet[(v >> 18) & 63]);
    text.push_back(kAlphabet[(v >> 12) & 63]);
    text.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

std::string Encode(std::string_view bytes) {
  return Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool Decode(std::string_view text, std::vector<std::uint8_t>& out, std::string& error) {
  out.clear();
  if (text.size() % 4 != 0) {
    error = "Base64 length " + std::to_string(text.size()) + " is not a multiple of 4";
    return false;
  }
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = i + k;
      // Padding counts as six zero bits, and only at the very end of the last group.
      if (last && at >= text.size() - padding) {
        v <<= 6;
        continue;
      }
      const std::int8_t d = kDecode[static_cast<unsigned char>(text[at])];
      if (d < 0) {
        // Earlier groups may already be in `out`; a failure must not leave partial data.
        out.clear();
        error = "invalid Base64 character at offset " + std::to_string(at);
        return false;
      }
      v = (v << 6) | static_cast<std::uint32_t>(d);
    }
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    // Bytes that exist only because of padding are dropped: "TQ==" yields one byte, not three.
    if (!last || padding < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
    if (!last || padding < 1) out.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

} // namespace qb::base64
