// The stages of a game, as the game-state record carries them.
#pragma once

#include <cstdint>

namespace qb {

enum class GameState : std::int32_t {
  Prepare = 0,
  PrepareTick = 1,
  Choosing = 2,
  Painting = 3,
  Answering = 4,
  Rewinding = 5,
  Rating = 6,
  OwnerRating = 7,
  OwnerRatingConfirm = 8,
  Final = 9,
};

} // namespace qb
