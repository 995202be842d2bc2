// MD5 and HMAC-MD5 digests (OpenSSL EVP) and their lower-case hexadecimal form, for endpoint and request signing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qb::crypto {

using Md5Digest = std::array<std::uint8_t, 16>;

Md5Digest Md5(std::span<const std::uint8_t> bytes);
Md5Digest Md5(std::string_view bytes);
Md5Digest HmacMd5(std::string_view key, std::string_view data);

// Two lower-case hexadecimal digits per byte, in byte order.
std::string ToLowerHex(std::span<const std::uint8_t> bytes);

inline std::string Md5Hex(std::string_view bytes) { return ToLowerHex(Md5(bytes)); }
inline std::string HmacMd5Hex(std::string_view key, std::string_view data) { return ToLowerHex(HmacMd5(key, data)); }

} // namespace qb::crypto
