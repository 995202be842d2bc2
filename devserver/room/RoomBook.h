// The room server's rooms: players in seat order keyed by store user id, the owner, the settings, the last pushed
// game-state record, and the seats reserved for players not yet connected. Bounded: at most `maxRooms` rooms and
// as many reservations. Runs on the server's thread only.
#pragma once

#include "devserver/room/Connection.h"
#include "devserver/room/RoomGame.h"
#include "platform/json/Json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qb::devserver {

struct Player {
  std::string id; // store user id
  std::string name;
  std::uint64_t customPlayerStatus = 0;
  std::string customProfile;
  std::weak_ptr<Connection> connection; // the connection that speaks for the player now
  bool online() const { return !connection.expired(); }
};

struct Room {
  std::string id;
  std::string owner;
  std::int32_t maxPlayers = 8;
  bool isPrivate = false;
  std::string customProperties;
  std::vector<Player> players; // seat order
  std::string gameState;       // the last pushed game-state record
  std::int64_t createdMs = 0;
  std::int64_t lastOnlineMs = 0; // when a player of the room was last seen online

  Player* Find(const std::string& playerId);
  bool Full() const { return static_cast<std::int32_t>(players.size()) >= maxPlayers; }
  // Removes the player's seat; the first remaining player becomes owner when the owner goes.
  void Unseat(const std::string& playerId);
  // The room record of the wire (RoomInfo).
  json::Json ToJson() const;
  RoomSnapshot Snapshot() const;
};

class RoomBook {
public:
  // Rooms are made with `seats` seats until their owner changes it.
  RoomBook(std::size_t maxRooms, std::int32_t seats) : maxRooms_(maxRooms), seats_(seats) {}

  Room* Find(const std::string& roomId);
  Room* RoomOfPlayer(const std::string& playerId);
  const std::map<std::string, Room>& All() const { return rooms_; }
  std::map<std::string, Room>& All() { return rooms_; }
  void Erase(const std::string& roomId) { rooms_.erase(roomId); }

  // Reserves a seat for the player's next approval; false when the reservations are full.
  bool Reserve(const std::string& playerId, const std::string& roomId);
  // The room a newly approved player without a seat sits in: `wanted` when given (made, with the player as owner,
  // when missing; nullptr when full), else the room of a seat reserved for the player (made likewise), the room the
  // approval names, the first public room with a free seat, or a new room. Nullptr when no room can be made.
  Room* PlaceFor(const std::string& playerId, const std::string& namedRoom, const std::string& wanted,
                 std::int64_t nowMs);

private:
  Room* Make(std::string id, const std::string& owner, std::int64_t nowMs);

  std::size_t maxRooms_;
  std::int32_t seats_;
  std::map<std::string, Room> rooms_;
  std::map<std::string, std::string> reservations_; // store user id -> room id
  int nextRoomNumber_ = 1000;
};

} // namespace qb::devserver
