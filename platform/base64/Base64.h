// Standard Base64 (RFC 4648 alphabet, '=' padding) for byte data carried inside JSON and text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::base64 {

std::string Encode(std::span<const std::uint8_t> bytes);
std::string Encode(std::string_view bytes);

// Decodes `text` into `out` (cleared first, its capacity reused). Strict: the length must be a multiple of 4, only
// alphabet characters, '=' only as the one or two last characters; no whitespace. On failure `out` is empty and
// `error` says what was wrong and at which offset (never quoting the text).
bool Decode(std::string_view text, std::vector<std::uint8_t>& out, std::string& error);

} // namespace qb::base64
