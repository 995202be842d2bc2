// Room bookkeeping: seats, owners, placement of new players, and the room records of the wire.
#include "devserver/room/RoomBook.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qb::devserver {

using json::Json;

// Keeps the rooms by id and decides where an approved player goes. PlaceFor returns an existing
// room or has Make create one, but adds no player to it, so seating is left to the caller. A room
// emptied by Unseat stays in the map until it is erased. Room pointers survive the insertion of
// other rooms, whereas a Player pointer is invalid once the seat list grows or shrinks.
Player* Room::Find(const std::string& playerId) {
  for (Player& p : players)
    if (p.id == playerId) return &p;
  return nullptr;
}

void Room::Unseat(const std::string& playerId) {
  std::erase_if(players, [&](const Player& p) { return p.id == playerId; });
  // The seat is erased first, so front() is a remaining player: with A, B, C seated and A the
  // owner, removing A makes B the owner.
  if (owner == playerId) owner = players.empty() ? std::string() : players.front().id;
}

Json Room::ToJson() const {
  Json j = Json::object();
  j["RoomId"] = id;
  j["Name"] = "房间" + id;
  j["Type"] = isPrivate ? "11;jielong;p" : "11;jielong";
  j["MaxPlayers"] = maxPlayers;
  j["Owner"] = owner;
  j["IsPrivate"] = isPrivate;
  j["CustomProperties"] = customProperties;
  Json list = Json::object();
  for (const Player& p : players) {
    Json player = Json::object();
    player["PlayerId"] = p.id;
    player["Name"] = p.name;
    player["CustomPlayerStatus"] = p.customPlayerStatus;
    player["CustomProfile"] = p.customProfile;
    player["NetState"] = p.online() ? 1 : 0;
    player["Credit"] = 100;
    player["Sex"] = 0;
    player["Equip"] = Json::object();
    list[p.id] = std::move(player);
  }
  j["Players"] = std::move(list);
  return j;
}

namespace {

// Choosing (2) to the owner's confirmation (8): the stages of a running game.
bool InGame(const std::string& gameState) {
  // No record, text that does not parse and a missing or non-integer stage all count as not in
  // game. Stages 2 and 8 are inside the range, 1 and 9 outside.
  if (gameState.empty()) return false;
  Json state;
  std::string error;
  if (!json::Parse(gameState, state, error) || !state.is_object()) return false;
  const auto stage = state.find("Stage");
  return stage != state.end() && stage->is_number_integer() && stage->get<std::int64_t>() >= 2 &&
         stage->get<std::int64_t>() <= 8;
}

} // namespace

RoomSnapshot Room::Snapshot() const {
  // Everything is copied, so the snapshot stays valid after the room changes or is erased.
  RoomSnapshot out{id, owner, maxPlayers, isPrivate, customProperties, {}, InGame(gameState)};
  for (const Player& p : players) out.players.push_back({p.id, p.name, p.customPlayerStatus, p.customProfile, p.online()});
  return out;
}

Room* RoomBook::Find(const std::string& roomId) {
  auto it = rooms_.find(roomId);
  return it == rooms_.end() ? nullptr : &it->second;
}

Room* RoomBook::RoomOfPlayer(const std::string& playerId) {
  for (auto& [id, room] : rooms_)
    if (room.Find(playerId)) return &room;
  return nullptr;
}

bool RoomBook::Reserve(const std::string& playerId, const std::string& roomId) {
  // At the limit a player may still replace a reservation, because the map does not grow. With a
  // limit of 2 and A and B holding one, A can switch rooms but C gets false.
  if (reservations_.size() >= maxRooms_ && !reservations_.contains(playerId)) return false;
  reservations_[playerId] = roomId;
  return true;
}

Room* RoomBook::Make(std::string id, const std::string& owner, std::int64_t nowMs) {
  if (rooms_.size() >= maxRooms_) return nullptr;
  while (id.empty() && rooms_.contains(std::to_string(nextRoomNumber_))) ++nextRoomNumber_;
  // An empty id asks for the next free number: if 1000 and 1001 are taken, the loop stops at 1002
  // and the counter moves on to 1003.
  if (id.empty()) id = std::to_string(nextRoomNumber_++);
  // An id already in use would yield the existing room and overwrite its owner, so callers pass
  // one only after Find has failed.
  Room& room = rooms_[id];
  room.id = id;
  room.owner = owner;
  room.maxPlayers = seats_;
  room.createdMs = nowMs;
  room.lastOnlineMs = nowMs;
  return &room;
}

Room* RoomBook::PlaceFor(const std::string& playerId, const std::string& namedRoom, const std::string& wanted,
                         std::int64_t nowMs) {
  // A full wanted room ends the search without a fallback, and the player's reservation stays
  // untouched.
  if (!wanted.empty()) {
    Room* room = Find(wanted);
    if (!room) return Make(wanted, playerId, nowMs);
    return room->Full() ? nullptr : room;
  }
  if (auto it = reservations_.find(playerId); it != reservations_.end()) {
    // Copied because the erase destroys the stored string. The reservation is spent even when its
    // room turns out full and the search goes on.
    const std::string reserved = it->second;
    reservations_.erase(it);
    Room* room = Find(reserved);
    if (!room) return Make(reserved, playerId, nowMs);
    if (!room->Full()) return room;
  }
  if (!namedRoom.empty())
    if (Room* room = Find(namedRoom); room && !room->Full()) return room;
  // The map is ordered by id as text, so "1000" is tried before "999".
  for (auto& [id, room] : rooms_)
    if (!room.isPrivate && !room.Full()) return &room;
  return Make({}, playerId, nowMs);
}

} // namespace qb::devserver
