// What a finished game adds to its players' records: places (Achievement: Fst, Snd, Trd) and the likes and dislikes
// their drawings got (FeedBack: Positive, Negative), all players of one game in one transaction, so a game counts
// for everyone or for no one.
#pragma once

#include "devserver/cloud/PlayerStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qb::devserver {

struct GameResultRow {
  std::string zeltId;
  int tier = 0; // 1, 2 or 3 adds a first, second or third place; others none
  std::int64_t likes = 0;
  std::int64_t dislikes = 0;
};

// Adds the rows to the stored players; a row of an unknown player is logged and skipped.
void AddGameResults(PlayerStore& store, const std::vector<GameResultRow>& rows);

} // namespace qb::devserver
