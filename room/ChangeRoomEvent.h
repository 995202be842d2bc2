// Raised (onRoomPropertyChanged) when the room's properties changed; points at the current room record.
#pragma once

#include "room/RoomRecord.h"

#include <memory>

namespace qb {

struct ChangeRoomEvent {
  std::shared_ptr<RoomRecord> room;
};

} // namespace qb
