// The current settings store.
#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/store/MemorySettingsStore.h"

namespace qb {

namespace {
// Points at the store in use, not owned; while it is null, Current answers one shared in-memory
// store.
SettingsStore* current = nullptr;
} // namespace

SettingsStore& SettingsStore::Current() {
  if (current) return *current;
  // Values set here stay here: SetCurrent copies nothing to the next store.
  static MemorySettingsStore fallback;
  static bool warned = false;
  if (!warned) {
    warned = true;
    log::Warning("settings store used before one was set up: settings are kept in memory only");
  }
  return fallback;
}

void SettingsStore::SetCurrent(SettingsStore* store) { current = store; }

} // namespace qb
