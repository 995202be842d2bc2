// Raised (onLeaveRoom) when a player left the room; points at the current room record, not a copy.
#pragma once

#include "room/RoomRecord.h"

#include <memory>
#include <string>

namespace qb {

struct LeaveRoomEvent {
  std::shared_ptr<RoomRecord> room;
  std::string leavePlayerId; // store user id
};

} // namespace qb
