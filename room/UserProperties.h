// The player's profile inside a room: JSON with the keys "id", "c", "l", "b" and "p", in this order.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

struct UserProperties {
  std::string zeltID;                // "id": the store user id
  std::uint8_t credit = 0;           // "c": activity credit, 0..100
  std::uint64_t likes = 0;           // "l"
  std::string appearanceBase64;      // "b": the avatar in its Base64 form
  std::optional<std::string> city;   // "p"

  static constexpr auto Fields() {
    using T = UserProperties;
    return json::FieldList(json::F("id", &T::zeltID), json::F("c", &T::credit), json::F("l", &T::likes),
                           json::F("b", &T::appearanceBase64), json::F("p", &T::city));
  }
};

} // namespace qb
