// The room server's extension points: a game module that plays rounds in the rooms, and a seating hook that decides
// where an approved player sits. Both are called on the room server's own thread, one call at a time, and must not
// block it; the host they are given is only used from that thread (inside a callback or a tick).
#pragma once

#include "platform/json/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devserver {

struct PlayerSnapshot {
  std::string id; // store user id
  std::string name;
  std::uint64_t customPlayerStatus = 0;
  std::string customProfile;
  bool online = false;
};

struct RoomSnapshot {
  std::string id;
  std::string owner;
  int maxPlayers = 0;
  bool isPrivate = false;
  std::string customProperties;
  std::vector<PlayerSnapshot> players; // seat order
  bool inGame = false; // the last pushed game-state record is past the waiting stages and before the final one
};

// What a game module may do to the rooms.
class RoomGameHost {
public:
  virtual ~RoomGameHost() = default;
  // Sends a game-state record (S2C_GameMsg) to every connected player of the room and keeps it as the room's
  // current state, answered to whoever asks for the current stage. False when the room is unknown or the record
  // does not fit one frame.
  virtual bool PushGameState(const std::string& roomId, const std::string& json) = 0;
  // Sends one S2C_GameMsg to one seated, connected player; false otherwise or when it does not fit one frame.
  virtual bool SendGameMessage(const std::string& roomId, const std::string& playerId, const std::string& json) = 0;
  virtual std::optional<RoomSnapshot> FindRoom(const std::string& roomId) const = 0;
  // The server's clock in milliseconds since the Unix epoch (a manual clock in tests).
  virtual std::int64_t NowMs() const = 0;
};

// A game played in the rooms. Every callback has a default that does nothing.
class RoomGame {
public:
  virtual ~RoomGame() = default;
  // Called once when the module is installed, before any other callback; `host` outlives the module's use.
  virtual void Attach(RoomGameHost& host) { (void)host; }
  // A game command (C2S_GameMsg) from a seated player: its text and its parsed JSON value. The current-stage
  // request ({"cmd":"GCS"}) is answered by the server (see CurrentState) and not passed on.
  virtual void OnGameCommand(const std::string& roomId, const std::string& playerId, const json::Json& command,
                             std::string_view text) {
    (void)roomId, (void)playerId, (void)command, (void)text;
  }
  // A player took a new seat in the room.
  virtual void OnPlayerJoined(const std::string& roomId, const std::string& playerId) { (void)roomId, (void)playerId; }
  // A player gave up the seat: left, or was removed by the owner.
  virtual void OnPlayerLeft(const std::string& roomId, const std::string& playerId) { (void)roomId, (void)playerId; }
  // A seated player's connection was lost (false) or came back (true).
  virtual void OnPlayerNetState(const std::string& roomId, const std::string& playerId, bool online) {
    (void)roomId, (void)playerId, (void)online;
  }
  virtual void OnReady(const std::string& roomId, const std::string& playerId, bool ready) {
    (void)roomId, (void)playerId, (void)ready;
  }
  // The owner changed the room's settings or handed the room over.
  virtual void OnRoomChanged(const RoomSnapshot& room) { (void)room; }
  // The room is gone: dismissed, or its last player left.
  virtual void OnRoomClosed(const std::string& roomId) { (void)roomId; }
  // The record answered to `playerId`'s current-stage request (a game's records may differ per player); nullopt
  // answers the last pushed record (the waiting stage before any).
  virtual std::optional<std::string> CurrentState(const std::string& roomId, const std::string& playerId) {
    (void)roomId, (void)playerId;
    return std::nullopt;
  }
  // Called every tick interval of the server, and by RoomServer::Tick, with the server's clock.
  virtual void OnTick(std::int64_t nowMs) { (void)nowMs; }
};

// An approved player who holds no seat yet, asking where to sit.
struct SeatRequest {
  std::string playerId;  // the verified store user id
  std::string namedRoom; // the room the approval names, or empty
};

struct SeatDecision {
  enum class Kind {
    Default, // the server's own placement (a reserved seat, the named room, a public room, or a new room)
    Seat,    // `roomId`, made with the player as its owner when it does not exist yet
    Refuse,  // the approval is refused with `notice` shown to the player
  };
  Kind kind = Kind::Default;
  std::string roomId;
  std::string notice;
};

using SeatingHook = std::function<SeatDecision(const SeatRequest&)>;

} // namespace qb::devserver
