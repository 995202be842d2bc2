// Random secrets the backend hands out (tickets, access and refresh tokens, room-server tokens) and the hashed form
// in which it keeps them, so that the database never holds a usable secret.
#pragma once

#include <string>
#include <string_view>

namespace qb::devserver {

// 32 bytes from OpenSSL's RAND_bytes as 64 lower-case hex digits. Throws when the generator fails.
std::string NewSecretToken();
// SHA-256 of the secret as 64 lower-case hex digits.
std::string HashSecret(std::string_view secret);

} // namespace qb::devserver
