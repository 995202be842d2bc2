// Reservations on the room server.
#include "devserver/room/ReservedSeating.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace qb::devserver {

// Hands out seats ahead of the connection and admits players by them. Reserve and ReserveNewRoom
// tie a player to a room id, and the hook set by Install looks that up in Seat when the approved
// player asks for a place. The mutex guards the reservations and the random generator. Room data
// is fetched from the server before locking, so no server call runs under the mutex and the data
// may be slightly older than the reservations.
ReservedSeating::ReservedSeating(RoomServer& server, std::string host, SeatReservations::Clock::duration lifetime)
    : server_(server), host_(std::move(host)), seats_(lifetime) {}

void ReservedSeating::Install() {
  server_.SetSeatingHook([this](const SeatRequest& request) { return Seat(request); });
}

std::vector<ListedRoom> ReservedSeating::Rooms() const {
  const std::vector<RoomSnapshot> rooms = server_.Rooms();
  const auto now = SeatReservations::Clock::now();
  std::lock_guard lock(mutex_);
  std::vector<ListedRoom> out;
  out.reserve(rooms.size());
  for (const RoomSnapshot& r : rooms)
    out.push_back({r.id, r.owner, r.maxPlayers, static_cast<std::int32_t>(r.players.size()), seats_.HeldFor(r.id, now),
                   r.isPrivate, r.inGame, r.customProperties});
  return out;
}

ReserveResult ReservedSeating::Reserve(const std::string& playerId, const std::string& roomId) {
  const std::optional<RoomSnapshot> room = server_.FindRoom(roomId);
  if (!room) return ReserveResult::NoSuchRoom;
  const bool seated = std::any_of(room->players.begin(), room->players.end(),
                                  [&](const PlayerSnapshot& p) { return p.id == playerId; });
  // A player who already has a seat passes this check and the one for a full room, and so can
  // return to it.
  if (!seated && room->inGame) return ReserveResult::InBattle;
  const auto now = SeatReservations::Clock::now();
  std::lock_guard lock(mutex_);
  // The player's own reservation is left out so that it can be renewed. With 4 places, 2 seated
  // and 2 reserved, one of them by the caller, taken is 3 and the call succeeds.
  const int taken = static_cast<int>(room->players.size()) + seats_.HeldFor(roomId, now, playerId);
  if (!seated && taken >= room->maxPlayers) return ReserveResult::Full;
  seats_.Reserve(playerId, roomId, now);
  return ReserveResult::Reserved;
}

std::string ReservedSeating::ReserveNewRoom(const std::string& playerId) {
  const std::vector<RoomSnapshot> rooms = server_.Rooms();
  const auto now = SeatReservations::Clock::now();
  std::lock_guard lock(mutex_);
  std::string id;
  do {
    // Drawn again while a listed room or a live reservation uses the number, since a reserved new
    // room is not in the server's list yet.
    id = std::to_string(std::uniform_int_distribution<std::int64_t>(100000000, 999999999)(random_));
  } while (std::any_of(rooms.begin(), rooms.end(), [&](const RoomSnapshot& r) { return r.id == id; }) ||
           seats_.HeldFor(id, now) > 0);
  seats_.Reserve(playerId, id, now);
  return id;
}

SeatDecision ReservedSeating::Seat(const SeatRequest& request) {
  std::optional<std::string> room;
  {
    std::lock_guard lock(mutex_);
    room = seats_.Take(request.playerId, SeatReservations::Clock::now());
  }
  if (!room) {
    log::Info("room server: {} has no reserved seat", log::Escaped(request.playerId));
    return {SeatDecision::Kind::Refuse, {}, kNoReservation};
  }
  return {SeatDecision::Kind::Seat, *room, {}};
}

} // namespace qb::devserver
