// Game command "GCS": asks the game server for the room's current game state (on entering a room, rejoining, reconnecting).
#pragma once

#include "platform/json/JsonFields.h"

#include <string>

namespace qb::NetworkCommand {

struct GetCurrentStage {
  std::string cmd = "GCS";

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3();

  static constexpr auto Fields() {
    using T = GetCurrentStage;
    return json::FieldList(json::F("cmd", &T::cmd));
  }
};

} // namespace qb::NetworkCommand
