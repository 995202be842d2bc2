// The process-wide state of the online layer (the cloud state of TcbData, the cloud client and item decoder of
// TcbUtil, the friend caches) and of the shell below it back to how a fresh process starts: one call for test fixtures. Signals lose
// their listeners.
#pragma once

namespace qb {

void ResetOnlineStatics();

} // namespace qb
