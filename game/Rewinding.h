// The kind of step being replayed in the stage Rewinding.
#pragma once

#include <cstdint>

namespace qb {

enum class Rewinding : std::int32_t {
  None = 0,
  Choose = 1,
  Paint = 2,
  Answer = 3,
};

} // namespace qb
