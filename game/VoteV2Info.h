// Like and dislike counts of one drawing (the replay's vote update, the rating's best-voted drawings).
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

struct VoteV2Info {
  std::optional<std::string> PlayerId; // the player whose drawing is counted; set only in vote updates and ranks
  std::int32_t good = 0;               // likes, shown on the rating cards
  std::int32_t chainGood = 0;
  std::int32_t bad = 0;                // not read
  std::int32_t chainBad = 0;
  std::int32_t remain = 0;             // not read

  static constexpr auto Fields() {
    using T = VoteV2Info;
    return json::FieldList(json::F("PlayerId", &T::PlayerId), json::F("good", &T::good),
                           json::F("chainGood", &T::chainGood), json::F("bad", &T::bad),
                           json::F("chainBad", &T::chainBad), json::F("remain", &T::remain));
  }
};

} // namespace qb
