// Game command "OR": the chain starter's pick of the best drawing.
#pragma once

#include "platform/json/JsonFields.h"

#include <string>
#include <string_view>

namespace qb::NetworkCommand {

struct OwnerVote {
  std::string cmd = "OR";
  std::string playerId; // store user id of the player whose drawing the chain's starter picks

  static OwnerVote Get(std::string_view votePlayerID);
  // The command's payload: its compact JSON text, UTF-8.
  std::string ToJsonText() const;

  static constexpr auto Fields() {
    using T = OwnerVote;
    return json::FieldList(json::F("cmd", &T::cmd), json::F("playerId", &T::playerId));
  }
};

} // namespace qb::NetworkCommand
