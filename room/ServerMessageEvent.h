// Raised (onMessageFromServer) for a message of the game server (message 95).
#pragma once

#include <string>

namespace qb {

struct ServerMessageEvent {
  std::string roomId;
  std::string data; // JSON text of the game-state record
};

} // namespace qb
