// The process-wide state of the room layer (the network manager's room, clock sample, cloud calls and events; the
// room holder's settings and list; the local user's names and dictionary catalogue) and of the layers below it
// back to how a fresh process starts: one call for test fixtures. Signals lose their listeners;
// live components keep their instance pointers.
#pragma once

namespace qb {

void ResetRoomStatics();

} // namespace qb
