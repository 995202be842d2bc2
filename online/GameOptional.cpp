// The room-list filters in the settings store.
#include "online/GameOptional.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

namespace qb {

void GameOptional::LoadGameOptional() {
  SettingsStore& store = SettingsStore::Current();
  statusFilter = store.GetInt("statusFilter", 0);
  modeFilter = store.GetInt("modeFilter", 0);
}

// Writes both keys whichever filter changed. Load first, since a setter called earlier would store
// the other filter's initial 0 over its saved value.
void GameOptional::SaveGameOptional() {
  SettingsStore& store = SettingsStore::Current();
  store.SetInt("statusFilter", statusFilter);
  store.SetInt("modeFilter", modeFilter);
  // A failed flush is only logged; the new filters stay in force in memory.
  if (!store.Save()) log::Warning("GameOptional: the filters could not be saved");
}

void GameOptional::SetStatusFilter(int value) {
  statusFilter = value;
  SaveGameOptional();
}

void GameOptional::SetModeFilter(int value) {
  modeFilter = value;
  SaveGameOptional();
}

} // namespace qb
