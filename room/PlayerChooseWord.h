// Game command "CW": the player's choice of a candidate word.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>

namespace qb::NetworkCommand {

struct PlayerChooseWord {
  std::string cmd = "CW";
  std::int32_t index = 0; // position of the chosen candidate word

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3(std::int32_t index);

  static constexpr auto Fields() {
    using T = PlayerChooseWord;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("index", &T::index));
  }
};

} // namespace qb::NetworkCommand
