// The sign-in state the cloud backend hands out: the tokens and the kind of sign-in. Secrets: memory only, never
// logged.
#pragma once

#include <string>

namespace qb::cloud {

struct CloudAuthState {
  std::string accessToken;
  std::string refreshToken;
  std::string authType; // the sign-in kind, e.g. "CUSTOM" for a ticket
};

} // namespace qb::cloud
