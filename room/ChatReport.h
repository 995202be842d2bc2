// Game command "CRP": report of a player from the chat.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qb::NetworkCommand {

struct ChatReport {
  std::string cmd = "CRP";
  std::string TargetPlayerId;
  std::uint8_t RType = 0; // index of the chosen reason

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string Get(std::string_view tar, std::uint8_t type);

  static constexpr auto Fields() {
    using T = ChatReport;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("TargetPlayerId", &T::TargetPlayerId), json::F("RType", &T::RType));
  }
};

} // namespace qb::NetworkCommand
