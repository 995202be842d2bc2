// One entry of the room list, built from a room-list value of ten fields joined by "|".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

struct RoomCellInfo {
  std::string roomId;
  std::string host;
  std::int32_t port = 0;
  std::int32_t inBattle = 0; // 1 while a game is running
  std::string owner;         // store user id
  std::int32_t maxPlayers = 0;
  std::int32_t currentPlayers = 0;
  bool isPrivate = false;
  std::string wordCollect;      // dictionary names joined by "#"
  std::string CustomProperties; // DrawGameRoomCustomProperties JSON text, or empty

  // The entry of one value; none when it has fewer than ten fields or a number or boolean field does not parse.
  // Fields after the tenth are ignored.
  static std::optional<RoomCellInfo> Parse(std::string_view value);
};

} // namespace qb
