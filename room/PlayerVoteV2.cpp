// Builder of the game command "VT2".
#include "room/PlayerVoteV2.h"

#include "platform/json/JsonRecord.h"

namespace qb::NetworkCommand {

// The wire carries the size of the change in count and its direction in good: a negative count given with
// isGood false is written as its absolute value.
void PlayerVoteV2::WriteV3(bool isGood, std::int32_t count, std::string& out) {
  const std::int32_t written = (!isGood && count < 0 && count != INT32_MIN) ? -count : count;
  json::WriteText(PlayerVoteV2{.good = isGood, .count = written}, out);
}

} // namespace qb::NetworkCommand
