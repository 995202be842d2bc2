// The cloud side of the development backend: an HTTP server on loopback speaking the cloud wire of
// docs/cloud-wire.md (sign-in with a ticket it issued, the signed-in user, token refresh, cloud functions with
// cl_getInitData among them) over a SQLite store of players. It also verifies room-server tokens for the room
// server. Secrets are random, kept only as hashes, and never logged.
#pragma once

#include "devserver/cloud/CloudRoutes.h"
#include "devserver/cloud/HttpFront.h"
#include "devserver/cloud/Moderation.h"
#include "devserver/cloud/PlayerStore.h"
#include "devserver/cloud/SignedEndpoints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qb::devserver {

struct CloudBackendOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 8998;     // 0 picks a free port (tests)
  std::string dbPath = ":memory:";
  std::string envId = "quibbo-dev"; // requests naming another environment are refused
  bool devHooks = false;         // serves POST /dev/v1/ticket, which issues tickets to anyone who asks
  HttpFrontOptions front;        // time-outs and connection bounds of the HTTP side
  // The signed endpoints' salts, the instant-messaging credentials and the account hook (docs/devserver.md).
  SignedEndpointOptions signedEndpoints;
  // The moderation stand-in's application id, keys and forum id.
  ModerationOptions moderation;
};

// A login ticket and the room-server token issued with it.
struct IssuedTicket {
  std::string LoginTicket;
  std::string AToken;
};

// A cloud function: the signed-in player's store id and the argument's JSON text (empty when none was sent).
// Returns the function's JSON result text. Throwing std::invalid_argument answers a bad request.
using CloudFunction = std::function<std::string(const std::string& zeltId, const std::string& argumentJson)>;

class CloudBackend {
public:
  explicit CloudBackend(CloudBackendOptions options);
  ~CloudBackend(); // stops
  CloudBackend(const CloudBackend&) = delete;
  CloudBackend& operator=(const CloudBackend&) = delete;

  // Opens the store, binds and serves on its own thread. Throws when the store cannot be opened or the port bound.
  void Start();
  void Stop();
  std::uint16_t Port() const;

  // Issues a login ticket (valid for 10 minutes, usable more than once) and a room-server token (valid for a day,
  // replacing the player's previous one) for the store user `zeltId`, as loginV2 does after its checks; in process
  // for tests, or over POST /dev/v1/ticket with --dev-hooks.
  IssuedTicket IssueTicket(std::string_view zeltId);
  // Bans a store user until `untilMs` (ms since 1970 UTC); 0 lifts the ban. Call after Start.
  void SetBan(std::string_view zeltId, std::int64_t untilMs);
  // Forbids the store user to chat until `untilSeconds` (s since 1970 UTC); 0 lifts the ban. The room server asks
  // ChatBanEnd before it passes a chat line on.
  void SetChatBan(std::string_view zeltId, std::int64_t untilSeconds);
  std::int64_t ChatBanEnd(std::string_view zeltId);
  // The ids of the items the store user's record owns (none without a record); the room server relays only
  // these as worn. Throws on a store failure.
  std::set<std::int32_t> OwnedItems(std::string_view zeltId);
  // The store user id of the token's owner when `roomToken` is the live room-server token of the player whose
  // cloud user id (uuid) is `playerId`, as the room-server approval names them; nullopt otherwise. Throws on a
  // store failure.
  std::optional<std::string> VerifyRoomToken(std::string_view playerId, std::string_view roomToken);

  // Adds or replaces a cloud function. Call before Start.
  void RegisterFunction(std::string name, CloudFunction function);
  // Adds a module's HTTP routes (CloudRoutes.h); they are registered at Start, after the built-in ones. Call
  // before Start.
  void AddRoutes(CloudRouteModule module);
  PlayerStore& Store();

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace qb::devserver
