// Raised (onDismissRoom) when the room was dismissed.
#pragma once

#include "room/RoomRecord.h"

#include <memory>

namespace qb {

struct DismissRoomEvent {
  std::shared_ptr<RoomRecord> room;
};

} // namespace qb
