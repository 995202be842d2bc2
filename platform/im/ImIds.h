// How a game user id (a store user id: any text up to 128 bytes) becomes the local part of an XMPP address and
// back. Ids of lower-case letters, digits, '_', '.' and '-' stand as they are; any other id is written as '~'
// followed by its bytes in lower-case hexadecimal, so the mapping is one-to-one and survives the server's
// case folding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::im {

inline constexpr std::size_t kMaxUserIdBytes = 128;

// Empty for an id that cannot be an account (empty or too long).
std::string LocalpartFromUserId(std::string_view userId);
// Nothing for a local part that no user id gives.
std::optional<std::string> UserIdFromLocalpart(std::string_view localpart);

} // namespace qb::im
