// Bit numbers of the per-player status flags carried in UserSharedBooleanMask.
#pragma once

#include <cstdint>

namespace qb {

enum class UserSharedBooleanType : std::int32_t {
  IsReady = 0,
  WordChosen = 1,
  RoundConfirm = 2,
  Voted = 3,    // neither set nor read by the client
  IsVoteUp = 4, // neither set nor read by the client
  BackToRoom = 5,
};

} // namespace qb
