// Raised (onMessageFromOtherPlayer) for a message from another player of the room.
#pragma once

#include <string>

namespace qb {

struct PlayerMessageEvent {
  std::string roomId;
  std::string sendPlayerId; // store user id of the sender
  std::string msg;          // JSON text of PlayerMessageJson
};

} // namespace qb
