// The room as the client knows it; one shared instance is the current room, updated in place by the handlers.
#pragma once

#include "room/RoomPlayerRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb {

struct RoomRecord {
  std::string id;               // room number as text; empty means no room
  std::string name;
  std::string type;             // room type text as the server sends it ("11;jielong", "11;jielong;p")
  std::uint64_t maxPlayers = 0;
  std::string owner;            // store user id of the owner
  bool isPrivate = false;
  std::string customProperties; // JSON text of DrawGameRoomCustomProperties; empty until the owner initialised it
  std::vector<std::shared_ptr<RoomPlayerRecord>> playerList; // in the order of the server's player map
};

} // namespace qb
