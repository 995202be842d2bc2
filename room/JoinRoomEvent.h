// Raised (onJoinRoom) when a player joined the room; points at the current room record, not a copy.
#pragma once

#include "room/RoomRecord.h"

#include <memory>
#include <string>

namespace qb {

struct JoinRoomEvent {
  std::shared_ptr<RoomRecord> room;
  std::string joinPlayerId; // store user id
};

} // namespace qb
