// What answers a failure offers the player: retry at once, retry by hand, or close the game (flags, combinable).
#pragma once

#include <cstdint>

namespace qb {

enum class ErrorConsequence : std::int32_t {
  None = 0,
  CanRetryAutomatically = 1,
  CanRetryManually = 2,
  QuitGame = 4,
};

constexpr ErrorConsequence operator|(ErrorConsequence a, ErrorConsequence b) {
  return static_cast<ErrorConsequence>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

constexpr bool HasFlag(ErrorConsequence value, ErrorConsequence flag) {
  return (static_cast<std::int32_t>(value) & static_cast<std::int32_t>(flag)) != 0;
}

} // namespace qb
