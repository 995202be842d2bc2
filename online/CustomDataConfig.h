// The server's tuning values sent with the player record. The client reads GoldReward, AddCreditViaAd,
// AddCreditViaBattle and maxCredit; the rest are carried for the server.
#pragma once

#include "platform/json/JsonFields.h"

#include <cstdint>

namespace qb {

struct CustomDataConfig {
  std::int32_t GoldReward = 0; // multiplies every shop price
  std::int32_t AddCreditViaAd = 0;
  std::int32_t AddCreditViaBattle = 0;
  std::int32_t maxCredit = 0;
  std::int32_t minCredit = 0;
  std::int32_t MaxVoteSendCount = 0;
  std::int32_t ResumeCredit = 0;
  std::int32_t MaxCreditCostPerBattle = 0;
  std::int32_t DailyFirstBattleRewardCredit = 0;
  std::int32_t DailyFirstBattleRewardGold = 0;
  float fstGoldFix = 0;
  float sndGoldFix = 0;
  float trdGoldFix = 0;
  float otherRankGoldFix = 0;

  static constexpr auto Fields() {
    using C = CustomDataConfig;
    return json::FieldList(
        json::F("GoldReward", &C::GoldReward), json::F("AddCreditViaAd", &C::AddCreditViaAd),
        json::F("AddCreditViaBattle", &C::AddCreditViaBattle), json::F("maxCredit", &C::maxCredit),
        json::F("minCredit", &C::minCredit), json::F("MaxVoteSendCount", &C::MaxVoteSendCount),
        json::F("ResumeCredit", &C::ResumeCredit), json::F("MaxCreditCostPerBattle", &C::MaxCreditCostPerBattle),
        json::F("DailyFirstBattleRewardCredit", &C::DailyFirstBattleRewardCredit),
        json::F("DailyFirstBattleRewardGold", &C::DailyFirstBattleRewardGold), json::F("fstGoldFix", &C::fstGoldFix),
        json::F("sndGoldFix", &C::sndGoldFix), json::F("trdGoldFix", &C::trdGoldFix),
        json::F("otherRankGoldFix", &C::otherRankGoldFix));
  }
};

} // namespace qb
