// Builder of the game command "VT2".
#include "room/PlayerVoteV2.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

// The wire carries the size of the change in count and its direction in good: a negative count given with
// isGood false is written as its absolute value.
std::string PlayerVoteV2::GetV3(bool isGood, std::int32_t count) {
  const std::int32_t written = (!isGood && count < 0 && count != INT32_MIN) ? -count : count;
  return json::ToText(PlayerVoteV2{.good = isGood, .count = written});
}

} // namespace qb::NetworkCommand
