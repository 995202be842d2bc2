// UTF-8 decoding and encoding, and counting in UTF-16 code units (the unit text limits are measured in).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb::ui::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point starting at `pos` and advances `pos` past it. A malformed or truncated sequence yields
// U+FFFD and advances by one byte, so every byte sequence decodes without failing. Requires pos < text.size().
char32_t DecodeNext(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `cp` (surrogates and out-of-range values become U+FFFD).
void Append(std::string& out, char32_t cp);

// Number of UTF-16 code units of the decoded text (code points above U+FFFF count two).
std::size_t Utf16Length(std::string_view text);

// Byte length of the longest prefix of `text` whose UTF-16 length is at most `limit`, cut on a code point boundary.
std::size_t Utf16PrefixBytes(std::string_view text, std::size_t limit);

} // namespace qb::ui::utf8
