// The store's update service for the game's update check at start-up: GET /store/v1/update-check?gameId=ID&
// version=V answers {"code":C,"message":TEXT}, where C is 0 (the build is current), 1001 (no version information
// for that game), 1002 (a newer build exists; this one is still accepted) or 2001 (the build is older than the
// oldest accepted: the player must update). A version is one to four dot-separated numbers of up to six digits;
// another form, or a missing parameter, answers 400.
#pragma once

#include "devserver/cloud/CloudRoutes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb::devserver {

struct UpdatePolicy {
  std::string gameId = "quibbo";
  std::string minimumVersion; // older builds must update; empty: every build is accepted
  std::string latestVersion;  // older builds are told a newer one exists; empty: none is newer
};

// The numbers of a version ("1.2.3"), trailing zeros dropped so that "1.2" and "1.2.0" are one version; nullopt
// when it is not of the form above.
std::optional<std::vector<int>> ParseBuildVersion(std::string_view text);

// The route module; the policy's versions must parse (main checks the command line).
CloudRouteModule StoreUpdates(UpdatePolicy policy);

} // namespace qb::devserver
