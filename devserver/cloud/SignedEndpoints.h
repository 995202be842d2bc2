// The game backend's four signed HTTP endpoints on the cloud side's server: loginV2 (the store account becomes a
// cloud login ticket, the instant-messaging credentials and a room-server token), gb (the ban state), wd2 (the
// official word lists and the start-up notice) and report (a drawing report, stored). Every request's MD5
// signature and its time stamp are checked: a time stamp more than `windowSeconds` away from the server's clock or
// a wrong signature is refused and logged without any secret. See docs/devserver.md.
#pragma once

#include "devserver/cloud/PlayerStore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace qb::devserver {

// Makes or updates the instant-messaging account `imUser` with `password`; false when that failed.
using ImAccountHook = std::function<bool(const std::string& imUser, const std::string& password)>;

struct SignedEndpointOptions {
  std::string signSalt;   // signs gb, wd2 and report
  std::string loginSalt;  // signs loginV2
  std::int64_t windowSeconds = 300;
  std::string imAppId = "1400000000"; // handed out as IMId
  // The key the instant-messaging passwords are derived from (never stored with the database); empty: a random
  // key for the life of the process.
  std::string imKey;
  ImAccountHook imAccount; // unset: accounts need no provisioning
};

// A ticket issuer: login ticket and room-server token for a store user.
using TicketIssuer = std::function<std::pair<std::string, std::string>(std::string_view zeltId)>;

class SignedEndpoints {
public:
  SignedEndpoints(PlayerStore& store, SignedEndpointOptions options, TicketIssuer issue);

  void Register(httplib::Server& server);

  // Bans a store user until `untilMs` (ms since 1970 UTC); 0 lifts the ban.
  void SetBan(std::string_view zeltId, std::int64_t untilMs);
  // The instant-messaging password of a store user: derived from the key and the account's generation, so the
  // database holds no password.
  std::string ImPassword(std::string_view zeltId);

  // The official catalogue wd2 answers with (the JSON compiled in from OfficialCatalogue.json).
  static std::string_view CatalogueJson();

private:
  PlayerStore& store_;
  SignedEndpointOptions options_;
  TicketIssuer issue_;
};

} // namespace qb::devserver
