// A player of a room as the room-server handlers build it; updated in place, shared by the room and its events.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct RoomPlayerRecord {
  std::string id;                           // the player's store user id (the key of the server's player map)
  std::string name;                         // display name
  std::uint64_t customPlayerStatus = 0;     // UserSharedBooleanMask bits
  std::string customProfile;                // JSON text of the player's UserProperties profile
  std::int32_t commonNetworkState = 0;      // 1 online, 0 offline
  std::int32_t relayNetworkState = 2;       // 3 online, 2 offline: always commonNetworkState + 2
};

} // namespace qb
