// Raised (onPlayerCustomStatusChanged) when a player's status flags changed.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct PlayerCustomStatusEvent {
  std::string changePlayerId;            // store user id
  std::uint64_t customPlayerStatus = 0;  // UserSharedBooleanMask bits
};

} // namespace qb
