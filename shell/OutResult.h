// The player's answer to a failure, filled in by an error handler and read by the caller once the dialog closed.
#pragma once

namespace qb {

class OutResult {
public:
  bool shouldAutomaticRetry = false;
  bool shouldQuitGame = false;
};

} // namespace qb
