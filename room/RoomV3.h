// The holder of the current room: its record, rebuilt in place from the room-server messages, and the static
// room-creation setting and room-list paging state.
#pragma once

#include "room/C2SMessages.h"
#include "room/RoomCellInfo.h"
#include "room/RoomRecord.h"
#include "room/RoomSimpleInfo.h"

#include <memory>
#include <vector>

namespace qb {

class RoomV3 {
public:
  RoomV3() = default;
  // A new holder with a new record built from `info`.
  explicit RoomV3(const RoomSimpleInfo& info);

  std::shared_ptr<RoomRecord> RoomInfo;

  // Overwrites the record's fields and refills its player list in place: every reference to the record sees the
  // new values.
  void ChangeRoomInfo(const RoomSimpleInfo& info);

  // Stored by room creation before it connects; sent as the owner's first settings of the fresh room.
  static inline C2SInitRoomSetting CreateRoomSetting{};
  static inline std::int32_t Cursor = 0;
  static inline std::int32_t ServerCursor = 0;
  static inline std::vector<RoomCellInfo> RoomList = [] {
    std::vector<RoomCellInfo> list;
    list.reserve(10);
    return list;
  }();
};

} // namespace qb
