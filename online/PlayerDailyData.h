// The player's daily counters, kept as the cloud sends them (the server reads them; the client only carries them).
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>

namespace qb {

struct PlayerDailyData {
  std::int32_t Ad = 0;
  std::int32_t Battle = 0;
  std::int32_t Escape = 0;
  std::int32_t ResumeCredit = 0;
  std::int64_t Update = 0;

  static constexpr auto Fields() {
    return json::FieldList(json::F("Ad", &PlayerDailyData::Ad), json::F("Battle", &PlayerDailyData::Battle),
                           json::F("Escape", &PlayerDailyData::Escape),
                           json::F("ResumeCredit", &PlayerDailyData::ResumeCredit),
                           json::F("Update", &PlayerDailyData::Update));
  }
};

} // namespace qb
