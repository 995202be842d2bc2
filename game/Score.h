// A player and their cups, the working pair the ranking view builds from a record's Scores; not on the wire.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct Score {
  std::string player;
  std::int32_t score = 0;
};

} // namespace qb
