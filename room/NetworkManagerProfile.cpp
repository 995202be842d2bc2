// The local player's profile as the network manager hands it to the room server.
#include "room/NetworkManager.h"

#include "online/TcbData.h"
#include "room/UserInfo.h"

#include <algorithm>

namespace qb {

UserProperties NetworkManager::GetCurrentUserPropertyForGaming() {
  UserProperties profile;
  profile.zeltID = UserInfo::zeltID;
  profile.credit = static_cast<std::uint8_t>(std::clamp(TcbData::myPlayerData.Credit, 0, 100));
  const FeedBackInfo& feedback = TcbData::myPlayerData.FeedBack;
  profile.likes = feedback.Positive > feedback.Negative ? feedback.Positive - feedback.Negative : 0;
  if (!TcbData::myPlayerData.City.empty()) profile.city = TcbData::myPlayerData.City;
  return profile;
}

} // namespace qb
