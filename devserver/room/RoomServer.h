// The local room server of the development backend: a real peer for the game's room-server client on a loopback
// port, speaking the same frames ([int32 LE payload length][uint32 LE message id][UTF-8 JSON]). It keeps rooms with
// ordered players keyed by store user id, checks every approval through the backend's verifier, answers heartbeats,
// carries out joins, leaves, kicks, dismissals and property changes (refusing the owner-only ones from others),
// relays status flags, chat and the owner's timer, announces connection loss and return, and recognises
// reconnects and rejoins. Game commands are recorded; game-state records are pushed through a test hook.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devserver {

// Decides whether an approval's player id and room-server token were issued by this backend.
using ApprovalVerifier = std::function<bool(std::string_view playerId, std::string_view roomToken)>;

struct RoomServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8999;
};

class RoomServer {
public:
  // A game command as it arrived (message 94).
  struct GameCommand {
    std::string roomId;
    std::string playerId; // store user id of the sender
    std::string text;
  };
  struct PlayerSnapshot {
    std::string id;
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
  };

  RoomServer(RoomServerOptions options, ApprovalVerifier verifier);
  ~RoomServer(); // stops
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  void Start(); // binds and serves on its own thread; throws on bind failure
  void Stop();
  std::uint16_t Port() const; // the bound port (useful with port 0)

  // Test and backend hooks; each runs on the server's thread and returns once done.
  // Seats the player with this store user id in `roomId` at its next approval that names no room; the room is made
  // (the player becoming its owner) when it does not exist yet. Used where a cloud function hands out a room.
  void ReserveSeat(const std::string& playerId, const std::string& roomId);
  std::vector<GameCommand> GameCommands() const;
  // Sends a game-state record (message 95) to every connected player of the room and keeps it as the room's
  // current state, sent again to whoever asks for the current stage. False when the room is unknown or the
  // record is too large for one frame.
  bool PushGameState(const std::string& roomId, const std::string& json);
  std::optional<RoomSnapshot> FindRoom(const std::string& roomId) const;
  std::optional<RoomSnapshot> RoomOfPlayer(const std::string& playerId) const;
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
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace qb::devserver
