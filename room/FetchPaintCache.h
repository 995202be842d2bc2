// Game command "GRPS": asks for the drawings of these players that the replay picture cache lacks.
#pragma once

#include "platform/json/JsonFields.h"

#include <string>
#include <vector>

namespace qb::NetworkCommand {

struct FetchPaintCache {
  std::string cmd = "GRPS";
  std::vector<std::string> playerIds;

  // The command's payload (the whole body of message 94): compact JSON text, UTF-8.
  static std::string GetV3(const std::vector<std::string>& playerID);

  static constexpr auto Fields() {
    using T = FetchPaintCache;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("playerIds", &T::playerIds));
  }
};

} // namespace qb::NetworkCommand
