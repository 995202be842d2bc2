// What the round views send: a game command (message 94) and the local player's status flags, each started as a
// routine on the network manager's object, which outlives the views' fades, and each leaving one frame later.
#pragma once

#include "engine/routine/RoutineHandle.h"
#include "room/UserSharedBooleanType.h"

#include <string>

namespace qb::RoundSends {

// The local player's flags with `flag` set (0 with it when the player is not found in the room), sent.
RoutineHandle SetMyFlag(UserSharedBooleanType flag);
// A game command's payload, sent as message 94.
RoutineHandle SendGameCommand(std::string payload);
// Whether the local player is in the current room.
bool AmIInRoom();

} // namespace qb::RoundSends
