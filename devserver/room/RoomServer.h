// The local room server of the development backend: a real peer for the game's room-server client on a loopback
// port, speaking the same frames ([int32 LE payload length][uint32 LE message id][UTF-8 JSON]). It keeps rooms with
// ordered players keyed by store user id, checks every approval through the backend's verifier, answers heartbeats,
// carries out joins, leaves, kicks, dismissals and property changes (refusing the owner-only ones from others),
// relays status flags, room profiles (with only owned items worn), chat and the owner's timer, announces connection loss and return, and recognises
// reconnects and rejoins. Game commands go to the installed game module (RoomGame.h).
//
// Inside: Connection (one socket, its framing and bounded write queue), RoomBook (rooms, seats, placement),
// RoomService (accepting, approvals, the game host) and RoomMessages.cpp (one function per client message).
#pragma once

#include "devserver/room/RoomGame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devserver {

// The store user id of the owner of `roomToken` when it is the live room-server token of the cloud user
// `playerId`, else nullopt. May throw (a store error): the approval is then refused and the server keeps serving.
using ApprovalVerifier =
    std::function<std::optional<std::string>(std::string_view playerId, std::string_view roomToken)>;

// The end of the store user's chat ban in seconds since 1970 UTC (0 for none). May throw (a store error): the line
// is then dropped.
using ChatBanLookup = std::function<std::int64_t(std::string_view playerId)>;

// The ids of the items the store user's record owns. May throw (a store error): the avatar is then relayed with
// nothing worn.
using OwnedItemsLookup = std::function<std::set<std::int32_t>(std::string_view playerId)>;

class RoomService;

struct RoomServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8999;
  std::size_t maxQueuedBytes = 4u << 20;               // per connection; a peer that stops reading is closed past it
  std::size_t maxUnapproved = 64;                      // connections still waiting for their approval
  std::size_t maxRooms = 4096;                         // rooms and seat reservations, each
  std::chrono::milliseconds approvalTimeout{10'000};   // from the connection to its approval
  std::chrono::milliseconds idleTimeout{60'000};       // twice the client's heartbeat time-out
  std::chrono::milliseconds tickInterval{100};         // of the game module's OnTick and the sweep of rooms
  std::chrono::milliseconds abandonedRoomTimeout{600'000}; // a room nobody has been online in for this long closes
  std::function<std::int64_t()> clock;                 // ms since the Unix epoch; the system clock when empty
};

class RoomServer {
public:
  // A game command as it arrived (message 94), kept while recording is on.
  struct GameCommand {
    std::string roomId;
    std::string playerId; // store user id of the sender
    std::string text;
  };
  using PlayerSnapshot = devserver::PlayerSnapshot;
  using RoomSnapshot = devserver::RoomSnapshot;

  RoomServer(RoomServerOptions options, ApprovalVerifier verifier);
  ~RoomServer(); // stops
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  void Start(); // binds and serves on its own thread; throws on bind failure
  void Stop();
  std::uint16_t Port() const; // the bound port (useful with port 0)

  // Extension points; each runs on the server's thread and returns once done.
  void SetGame(std::shared_ptr<RoomGame> game);
  void SetSeatingHook(SeatingHook hook);
  // Chat lines of a banned player are refused: the sender is told the ban's end (S2C_ChatForbidden).
  void SetChatBanLookup(ChatBanLookup lookup);
  // The avatar of a room profile ("b") a player sends is checked against the items the player owns: an item not
  // owned is taken off (its slot relayed empty), the rest of the profile kept. Without a lookup profiles are relayed
  // as sent.
  void SetOwnedItemsLookup(OwnedItemsLookup lookup);

  // Backend and test hooks; each runs on the server's thread and returns once done.
  // Seats the player with this store user id in `roomId` at its next approval (unless the player already holds a
  // seat); the room is made, the player becoming its owner, when it does not exist yet.
  void ReserveSeat(const std::string& playerId, const std::string& roomId);
  // Sends a game-state record to the room's players and keeps it as its current state (RoomGameHost::PushGameState).
  bool PushGameState(const std::string& roomId, const std::string& json);
  std::optional<RoomSnapshot> FindRoom(const std::string& roomId) const;
  std::optional<RoomSnapshot> RoomOfPlayer(const std::string& playerId) const;
  std::vector<RoomSnapshot> Rooms() const;
  // Runs a tick now: closes abandoned rooms and runs the game module's tick (tests on a manual clock).
  void Tick();
  // Keeps the last `limit` game commands from now on (0 stops and forgets them).
  void RecordGameCommands(std::size_t limit);
  std::vector<GameCommand> GameCommands() const;
  // Sends one server-to-client message to the player's connection; false when the player has none.
  bool SendToPlayer(const std::string& playerId, std::uint32_t msgId, const std::string& payload);
  // Writes raw bytes to the player's connection, `pieces` giving the sizes of consecutive writes (the rest in a
  // last one), each a little after the previous, so that the client's reads see them apart. Frames the server
  // sends meanwhile go between the pieces: use it on a quiet connection.
  bool SendRawToPlayer(const std::string& playerId, std::vector<std::uint8_t> bytes, std::vector<std::size_t> pieces = {});
  // While off, heartbeats are read but not answered.
  void SetAnswerHeartbeats(bool answer);
  // While on, the listening socket is closed, so new connections are refused; rooms and seated players stay.
  void SetRefusingConnections(bool refusing);
  // Closes the player's connection from the server side, as a network failure would.
  bool DropPlayerConnection(const std::string& playerId);
  std::size_t ConnectionCount() const;

private:
  std::unique_ptr<RoomService> service_;
};

} // namespace qb::devserver
