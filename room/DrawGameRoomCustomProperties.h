// A room's game settings, carried as JSON text in the room's custom properties.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

struct DrawGameRoomCustomProperties {
  std::int32_t paintTime = 0; // drawing time of a step, in seconds
  std::string dictName;       // one to three word-dictionary names joined by "#"
  std::int32_t maxRound = 0;  // relay length
  std::int32_t loop = 0;      // number of rounds
  std::uint8_t mode = 0;      // game mode; carried as it is

  // paintTime 60, dictName "乱七八糟", maxRound 16, loop 1, mode 0.
  static DrawGameRoomCustomProperties GetDefault();

  // The settings in `text`; the default when the text is empty. Text that is not a valid settings record is
  // logged and read as the default too.
  static DrawGameRoomCustomProperties FromText(std::string_view text);
  std::string ToText() const;

  static constexpr auto Fields() {
    using T = DrawGameRoomCustomProperties;
    return json::FieldList(json::F("paintTime", &T::paintTime), json::F("dictName", &T::dictName),
                           json::F("maxRound", &T::maxRound), json::F("loop", &T::loop), json::F("mode", &T::mode));
  }
  bool operator==(const DrawGameRoomCustomProperties&) const = default;
};

} // namespace qb
