// The relay as the room server's game module: one RelayGame per room, fed with the room's seats, ready flags,
// settings and game commands, ticked by the server, its records delivered to each player.
#pragma once

#include "devserver/game/RelayGame.h"
#include "devserver/room/RoomGame.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qb::devserver {

class RelayRooms : public RoomGame {
public:
  explicit RelayRooms(GameTimes times, std::int32_t seed);
  // Where finished games report their players' results (set before the server starts; called on its thread).
  void SetResultSink(RelayGame::ResultSink sink) { resultSink_ = std::move(sink); }
  // Where the rooms look up shared dictionaries and report their use (set before the server starts; called on its
  // thread).
  void SetSharedDictionaries(WordLists::SharedLookup lookup, RelayGame::UseSink used) {
    sharedLookup_ = std::move(lookup);
    useSink_ = std::move(used);
  }

  void Attach(RoomGameHost& host) override;
  void OnGameCommand(const std::string& roomId, const std::string& playerId, const json::Json& command,
                     std::string_view text) override;
  void OnPlayerJoined(const std::string& roomId, const std::string& playerId) override;
  void OnPlayerLeft(const std::string& roomId, const std::string& playerId) override;
  void OnPlayerNetState(const std::string& roomId, const std::string& playerId, bool online) override;
  void OnReady(const std::string& roomId, const std::string& playerId, bool ready) override;
  void OnRoomChanged(const RoomSnapshot& room) override;
  void OnRoomClosed(const std::string& roomId) override;
  std::optional<std::string> CurrentState(const std::string& roomId, const std::string& playerId) override;
  void OnTick(std::int64_t nowMs) override;

  // For tests and tools, from any thread: the room's stage and the chains of its running or last game.
  struct Snapshot {
    GameState stage = GameState::Prepare;
    std::vector<std::string> players;
    std::vector<RelayGame::Chain> chains;
  };
  std::optional<Snapshot> Inspect(const std::string& roomId) const;

private:
  RelayGame& GameOf(const std::string& roomId);
  void Sync(const std::string& roomId); // seats and settings from the room server's record of the room

  GameTimes times_;
  std::int32_t seed_;
  RoomGameHost* host_ = nullptr;
  mutable std::mutex mutex_; // the server's thread plays; Inspect may come from another
  std::map<std::string, std::unique_ptr<RelayGame>> games_;
  RelayGame::ResultSink resultSink_;
  WordLists::SharedLookup sharedLookup_;
  RelayGame::UseSink useSink_;
};

} // namespace qb::devserver
