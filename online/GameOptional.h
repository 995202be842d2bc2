// The room list's two filters, as the index of the option chosen in each drop-down (the server gives the indices
// their meaning); saved in the key-value settings store under "statusFilter" and "modeFilter". The room-list
// cloud call sends them. Main thread only.
#pragma once

namespace qb {

class GameOptional {
public:
  static inline int statusFilter = 0;
  static inline int modeFilter = 0;

  // Reads both keys (0 when missing).
  static void LoadGameOptional();
  // Writes both keys and flushes the store.
  static void SaveGameOptional();
  static void SetStatusFilter(int value);
  static void SetModeFilter(int value);
};

} // namespace qb
