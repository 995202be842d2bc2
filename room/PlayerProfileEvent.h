// Raised (onPlayerProfileChanged) when a player's profile in the room changed.
#pragma once

#include <string>

namespace qb {

struct PlayerProfileEvent {
  std::string changePlayerId; // store user id
  std::string customProfile;  // UserProperties JSON text
};

} // namespace qb
