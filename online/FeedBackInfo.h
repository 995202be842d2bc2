// Likes and dislikes a player has received.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>

namespace qb {

struct FeedBackInfo {
  std::uint64_t Negative = 0; // dislikes
  std::uint64_t Positive = 0; // likes

  static constexpr auto Fields() {
    return json::FieldList(json::F("Negative", &FeedBackInfo::Negative), json::F("Positive", &FeedBackInfo::Positive));
  }
};

} // namespace qb
