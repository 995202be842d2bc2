/*
 * Drops the loaded game settings and forgets that loading was tried.
 */
#include "shell/Statics.h"

#include "shell/DrawGameSettings.h"

namespace qb {

void ResetShellStatics() {
  DrawGameSettings::instance.reset();
  DrawGameSettings::loadTried = false;
}

} // namespace qb
