// Cups a player has won: numbers of first, second and third places.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>

namespace qb {

struct AchievementInfo {
  std::uint32_t Fst = 0;
  std::uint32_t Snd = 0;
  std::uint32_t Trd = 0;

  static constexpr auto Fields() {
    return json::FieldList(json::F("Fst", &AchievementInfo::Fst), json::F("Snd", &AchievementInfo::Snd),
                           json::F("Trd", &AchievementInfo::Trd));
  }
};

} // namespace qb
