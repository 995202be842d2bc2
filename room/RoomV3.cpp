// Building the current room's record from a room-server room object.
#include "room/RoomV3.h"

namespace qb {

// Fills the shared RoomRecord from a decoded room object; the constructor makes the record, then
// uses the same path as later updates. The player records are made anew on each call, so a pointer
// to an earlier one no longer follows the room.
RoomV3::RoomV3(const RoomSimpleInfo& info) : RoomInfo(std::make_shared<RoomRecord>()) { ChangeRoomInfo(info); }

void RoomV3::ChangeRoomInfo(const RoomSimpleInfo& info) {
  if (!RoomInfo) return;
  RoomRecord& room = *RoomInfo;
  room.id = info.RoomId;
  room.name = info.Name;
  room.type = info.Type;
  // A negative limit would turn into a huge unsigned number, so it becomes 0.
  room.maxPlayers = info.MaxPlayers > 0 ? static_cast<std::uint64_t>(info.MaxPlayers) : 0;
  room.owner = info.Owner;
  room.isPrivate = info.IsPrivate;
  room.customProperties = info.CustomProperties;
  room.playerList.clear();
  for (const auto& [key, player] : info.Players) {
    auto record = std::make_shared<RoomPlayerRecord>();
    record->id = key;
    record->name = player.Name;
    record->customPlayerStatus = player.CustomPlayerStatus;
    record->customProfile = player.CustomProfile;
    record->commonNetworkState = player.NetState == 1 ? 1 : 0;
    record->relayNetworkState = record->commonNetworkState + 2;
    room.playerList.push_back(std::move(record));
  }
}

} // namespace qb
