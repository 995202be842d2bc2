// Raised (onPlayerNetworkStatusChanged) when a player of the room went on- or offline.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct PlayerNetworkStateEvent {
  std::string changePlayerId;    // store user id
  std::int32_t networkState = 0; // 1 online, 0 offline
};

} // namespace qb
