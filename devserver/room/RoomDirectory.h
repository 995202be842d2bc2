// What the room cloud functions see of the room server: the rooms as they stand, and seats handed out ahead of a
// connection. A seat reserved for a player holds for a short time; the room server seats a connection that names no
// room only by such a reservation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb::devserver {

struct ListedRoom {
  std::string id;
  std::string owner; // store user id
  std::int32_t maxPlayers = 0;
  std::int32_t players = 0;  // seated, online or not
  std::int32_t reserved = 0; // live reservations of players not seated in it
  bool isPrivate = false;
  bool inBattle = false;
  std::string customProperties; // the settings' JSON text, or empty
};

enum class ReserveResult { Reserved, NoSuchRoom, Full, InBattle };

class RoomDirectory {
public:
  virtual ~RoomDirectory() = default;
  // Every room, oldest first.
  virtual std::vector<ListedRoom> Rooms() const = 0;
  // Reserves a seat in an existing room for `playerId`, replacing the player's earlier reservation. A room is full
  // when its seated players and other players' reservations fill it.
  virtual ReserveResult Reserve(const std::string& playerId, const std::string& roomId) = 0;
  // Reserves a seat in a new room, which `playerId` will own once connected (its settings come from the owner's
  // first settings message); answers the room's id.
  virtual std::string ReserveNewRoom(const std::string& playerId) = 0;
  // Where clients reach the room server.
  virtual std::string Host() const = 0;
  virtual std::uint16_t Port() const = 0;
};

} // namespace qb::devserver
