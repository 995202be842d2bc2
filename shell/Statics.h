// The process-wide state of the shell back to how a fresh process starts: one call for test fixtures, which run
// many games in one process. Live components keep their own registrations (instance pointers); the layers above
// have their own reset, which calls this one.
#pragma once

namespace qb {

void ResetShellStatics();

} // namespace qb
