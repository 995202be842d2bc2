// The relay in the room server's rooms.
#include "devserver/game/RelayRooms.h"

namespace qb::devserver {

// Keeps one relay game per room and hands the server's room events to it. A game is made when its
// room is first needed and dropped when the room closes; joins, leaves, connection and settings
// changes each re-read the whole room from the host instead of applying the single change. The
// public handlers take the lock, and GameOf and Sync rely on it being held. Attach has to come
// first, since the host supplies the clock, the rooms and the delivery.
RelayRooms::RelayRooms(GameTimes times, std::int32_t seed) : times_(times), seed_(seed) {}

void RelayRooms::Attach(RoomGameHost& host) { host_ = &host; }

RelayGame& RelayRooms::GameOf(const std::string& roomId) {
  // The slot is inserted before the seed is computed, so games_.size() already counts this room:
  // with seed_ 0 the first room gets 2654435761, which wraps to -1640531535.
  auto& game = games_[roomId];
  if (!game) {
    // Each room draws its own words: the seed is the server's, mixed with the room's number of order.
    const auto seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed_) + 2654435761u * games_.size());
    game = std::make_unique<RelayGame>(
        roomId, times_, WordLists::Builtin(), seed,
        [this, roomId](const std::string& playerId, const std::string& record) {
          host_->SendGameMessage(roomId, playerId, record);
        },
        host_->NowMs());
    // The sinks are copied into the game here, so one set later reaches only games made after
    // that.
    game->SetResultSink(resultSink_);
    game->SetSharedDictionaries(sharedLookup_, useSink_);
  }
  return *game;
}

void RelayRooms::Sync(const std::string& roomId) {
  const std::optional<RoomSnapshot> room = host_->FindRoom(roomId);
  if (!room) return;
  RelayGame& game = GameOf(roomId);
  // Settings go in before the seats, so whatever the seat change sets off already sees the current
  // ones.
  game.SetRoomSettings(room->customProperties);
  std::vector<GameSeat> seats;
  for (const PlayerSnapshot& p : room->players) seats.push_back({p.id, p.online});
  game.SetSeats(std::move(seats), host_->NowMs());
}

void RelayRooms::OnGameCommand(const std::string& roomId, const std::string& playerId, const json::Json&,
                               std::string_view text) {
  std::lock_guard lock(mutex_);
  GameOf(roomId).OnCommand(playerId, text, host_->NowMs());
}

void RelayRooms::OnPlayerJoined(const std::string& roomId, const std::string&) {
  std::lock_guard lock(mutex_);
  Sync(roomId);
}

void RelayRooms::OnPlayerLeft(const std::string& roomId, const std::string&) {
  std::lock_guard lock(mutex_);
  Sync(roomId);
}

void RelayRooms::OnPlayerNetState(const std::string& roomId, const std::string&, bool) {
  std::lock_guard lock(mutex_);
  Sync(roomId);
}

void RelayRooms::OnReady(const std::string& roomId, const std::string& playerId, bool ready) {
  std::lock_guard lock(mutex_);
  GameOf(roomId).SetReady(playerId, ready, host_->NowMs());
}

void RelayRooms::OnRoomChanged(const RoomSnapshot& room) {
  std::lock_guard lock(mutex_);
  Sync(room.id);
}

void RelayRooms::OnRoomClosed(const std::string& roomId) {
  std::lock_guard lock(mutex_);
  games_.erase(roomId);
}

std::optional<std::string> RelayRooms::CurrentState(const std::string& roomId, const std::string& playerId) {
  std::lock_guard lock(mutex_);
  if (!games_.count(roomId)) Sync(roomId);
  return GameOf(roomId).RecordFor(playerId, host_->NowMs());
}

void RelayRooms::OnTick(std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  for (auto& [id, game] : games_) game->Tick(nowMs);
}

std::optional<RelayRooms::Snapshot> RelayRooms::Inspect(const std::string& roomId) const {
  std::lock_guard lock(mutex_);
  // Looks up with find, not GameOf, so inspecting an unknown room creates no game.
  const auto it = games_.find(roomId);
  if (it == games_.end()) return std::nullopt;
  return Snapshot{it->second->Stage(), it->second->Players(), it->second->Chains()};
}

} // namespace qb::devserver
