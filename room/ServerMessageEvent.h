// Raised (onMessageFromServer) for a message of the game server (message 95). The texts are views of the received
// message, valid while the event is raised: a subscriber that keeps them copies them.
#pragma once

#include <string_view>

namespace qb {

struct ServerMessageEvent {
  std::string_view roomId;
  std::string_view data; // JSON text of the game-state record
};

} // namespace qb
