// Raised (onPlayerBeenKickedOut) when the owner removed a player; points at the current room record.
#pragma once

#include "room/RoomRecord.h"

#include <memory>
#include <string>

namespace qb {

struct RemovePlayerEvent {
  std::shared_ptr<RoomRecord> room;
  std::string removePlayerId; // store user id
};

} // namespace qb
