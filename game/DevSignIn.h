// Signing in to the local development backend, standing in for the store account and the ticket endpoint of the
// start-up's sign-in chain: a login ticket and room-server token from the backend's development hook for this
// profile's store user id, then the cloud sign-in with them, as the game signs in with a real ticket.
#pragma once

#include "engine/routine/Task.h"

#include <string>

namespace qb {

struct DevSignIn {
  static constexpr const char* kStoreUserKey = "dev_store_user";

  // The store user id of this profile: kept in the settings store, made at its first use ("dev-" and 12
  // hexadecimal digits), so each profile is its own player.
  static std::string ProfileStoreUserId();
  // Asks the hook of the backend at `baseUrl` for a ticket for `zeltId`, creates the cloud client for that backend
  // and the settings' environment and signs in; on success the local names take the store id. False (logged) when no ticket comes or the cloud
  // refuses; the game then stays signed out.
  static Task<bool> Run(std::string baseUrl, std::string zeltId);
};

} // namespace qb
