// The player record the cloud keeps: name, store id, credit, gold, appearance, items, feedback, cups, city, chat
// ban and black list. Filled at sign-in from cl_getInitData and changed afterwards by the operation replies.
#pragma once

#include "online/AchievementInfo.h"
#include "online/FeedBackInfo.h"
#include "online/PlayerDailyData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qb {

struct PlayerData {
  std::string Name;
  std::string ZeltId; // the player's store user id
  std::int32_t Credit = 0;
  std::int32_t Gold = 0;
  std::uint8_t Sex = 0;
  std::int32_t ReadAds = 0;
  PlayerDailyData Daily;
  std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> Equip; // sex -> body part -> worn runtime item id
  std::map<std::int32_t, std::int32_t> Items;                         // owned runtime item id -> count
  FeedBackInfo FeedBack;
  AchievementInfo Achievement;
  std::string City;
  std::int64_t ChatForbidden = 0; // end of the chat ban in Unix seconds; 0 for none
  std::vector<std::string> BlackList;
};

} // namespace qb
