// UTF-8 decoding and encoding and UTF-16 code units: the one implementation every layer uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Length (2 to 4) of the well-formed multi-byte sequence at `pos` (shortest form, no surrogates, at most U+10FFFF),
// with its code point in `cp`; 0 when the bytes there are not one. A byte below 0x80 is not a multi-byte sequence.
// Requires pos < text.size(). Inline: the JSON reader runs it for every non-ASCII letter of a record.
inline std::size_t DecodeSequence(std::string_view text, std::size_t pos, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (length > text.size() - pos) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if ((byte & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// The start of the sequence the byte at `pos` belongs to: `pos` stepped back over continuation bytes (never before
// the first byte). Requires pos < text.size().
std::size_t SequenceStart(std::string_view text, std::size_t pos);

// Decodes the code point starting at `pos` and advances `pos` past it. A malformed or truncated sequence yields
// U+FFFD and advances by one byte, so every byte sequence decodes without failing. Requires pos < text.size().
char32_t DecodeNext(std::string_view text, std::size_t& pos);

// Writes the UTF-8 form of `cp` (surrogates and out-of-range values become U+FFFD) to `out`, which has room for
// four bytes, and answers its length.
std::size_t Encode(char32_t cp, char* out);

// Appends the UTF-8 form of `cp` (surrogates and out-of-range values become U+FFFD).
void Append(std::string& out, char32_t cp);

// Number of UTF-16 code units of the decoded text (code points above U+FFFF count two).
std::size_t Utf16Length(std::string_view text);

// Byte length of the longest prefix of `text` whose UTF-16 length is at most `limit`, cut on a code point boundary.
std::size_t Utf16PrefixBytes(std::string_view text, std::size_t limit);

inline constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point of a high and a low surrogate.
inline constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends the UTF-16 code units of `cp` (one, or a surrogate pair above U+FFFF).
void AppendUtf16(std::u16string& out, char32_t cp);

// Converts well-formed UTF-8 to UTF-16 code units, appended to `out`; false (with `out` partly filled) at the first
// malformed sequence.
bool ToUtf16(std::string_view text, std::u16string& out);

} // namespace qb::utf8
