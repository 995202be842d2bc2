// Game command "AS": the player's guess of a drawing.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::NetworkCommand {

struct PlayerConfirmAnswer {
  std::string cmd = "AS";
  std::int32_t round = 0;
  std::string answer;

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3(std::string_view answerText, std::int32_t round);

  static constexpr auto Fields() {
    using T = PlayerConfirmAnswer;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("round", &T::round), json::F("answer", &T::answer));
  }
};

} // namespace qb::NetworkCommand
