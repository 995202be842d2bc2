// The room cloud functions of the development backend, over the room server's directory: cl_createRoom_uos
// (a new room owned by the caller), cl_roomSearchV2 (a room by number), cl_roomRandomJoinV2 (a public room with
// a free seat; when none fits it refuses, and the game makes a public room of 8 itself) and cl_roomListV2 (pages of public rooms with the status and mode
// filters). Each seat it hands out is reserved for the calling player; the reply is the room server's address.
// Private rooms are never listed or picked at random: they are reached by number.
#pragma once

#include "devserver/room/RoomDirectory.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qb::devserver {

class CloudBackend;

class RoomFunctions {
public:
  // Rooms in one page of the list.
  static constexpr std::size_t kPageSize = 12;
  // `pick(n)` chooses one of n candidates for a random join (uniform by default).
  explicit RoomFunctions(RoomDirectory& rooms, std::function<std::size_t(std::size_t n)> pick = {});

  void Register(CloudBackend& backend);

  // The functions: the signed-in player's store id and the argument's JSON text; the reply's JSON text.
  std::string CreateRoom(const std::string& zeltId, const std::string& argument);
  std::string SearchRoom(const std::string& zeltId, const std::string& argument);
  std::string RandomJoin(const std::string& zeltId, const std::string& argument);
  std::string RoomList(const std::string& zeltId, const std::string& argument);

  // The ten-field value of one room: id|host|port|inBattle|owner|maxPlayers|currentPlayers|isPrivate|
  // dictionaries|settings. "|" never appears inside a field: in the settings it is written as \u007c, elsewhere
  // it is dropped.
  static std::string ListValue(const ListedRoom& room, const std::string& host, std::uint16_t port);
  // Status filter: 0 every room, 1 rooms waiting for a game, 2 rooms in a game. Mode filter: 0 every room, k > 0
  // rooms whose settings' mode is k - 1.
  static bool PassesFilters(const ListedRoom& room, std::int64_t statusFilter, std::int64_t modeFilter);

private:
  std::string Address() const;

  RoomDirectory& rooms_;
  std::function<std::size_t(std::size_t)> pick_;
};

} // namespace qb::devserver
