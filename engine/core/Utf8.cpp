// UTF-8 decoding and encoding and UTF-16 code units.
#include "engine/core/Utf8.h"

namespace qb::utf8 {

// Converts between UTF-8 bytes, code points and UTF-16 units. Decoding rests on DecodeSequence,
// whose 0 for malformed bytes becomes U+FFFD and a one-byte step in DecodeNext but a failure in
// ToUtf16. The two UTF-16 measuring functions go through DecodeNext, so they count each bad byte
// as one unit and cannot stall on it.
std::size_t SequenceStart(std::string_view text, std::size_t pos) {
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

char32_t DecodeNext(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  char32_t cp = 0;
  const std::size_t length = DecodeSequence(text, pos, cp);
  // `cp` may hold a partly assembled value here, so the failure path must not return it.
  if (length == 0) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return cp;
}

std::size_t Encode(char32_t cp, char* out) {
  // Replaced before the length is chosen, so a lone surrogate such as 0xD800 takes the three-byte
  // branch and comes out as EF BF BD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void Append(std::string& out, char32_t cp) {
  char encoded[4];
  out.append(encoded, Encode(cp, encoded));
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) units += DecodeNext(text, pos) > 0xFFFF ? 2 : 1;
  return units;
}

std::size_t Utf16PrefixBytes(std::string_view text, std::size_t limit) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    const std::size_t width = DecodeNext(text, next) > 0xFFFF ? 2 : 1;
    // A surrogate pair that would straddle the limit is left out whole: with limit 2, "a" followed
    // by U+1F600 needs 3 units, so the answer is 1 byte.
    if (units + width > limit) break;
    units += width;
    pos = next;
  }
  return pos;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
    return;
  }
  // For U+1F600 this leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200,
  // give 0xDE00.
  cp -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

bool ToUtf16(std::string_view text, std::u16string& out) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    char32_t cp = lead;
    const std::size_t length = lead < 0x80 ? 1 : DecodeSequence(text, pos, cp);
    if (length == 0) return false;
    AppendUtf16(out, cp);
    pos += length;
  }
  return true;
}

} // namespace qb::utf8
