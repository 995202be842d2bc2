// The local player's profile as the network manager hands it to the room server.
#include "room/NetworkManager.h"

#include "online/TcbData.h"
#include "room/UserInfo.h"

#include <algorithm>

namespace qb {

AvatarRepresent NetworkManager::GetCurrentRepresent(std::optional<AvatarSex> previewSex) {
  const PlayerData& record = TcbData::myPlayerData;
  const AvatarSex sex = previewSex.value_or(static_cast<AvatarSex>(record.Sex));
  const auto worn = record.Equip.find(static_cast<std::int32_t>(sex));
  if (worn == record.Equip.end()) return AvatarRepresent(sex, {});
  return AvatarRepresent(sex, worn->second);
}

UserProperties NetworkManager::GetCurrentUserPropertyForGaming() {
  UserProperties profile;
  profile.zeltID = UserInfo::zeltID;
  profile.credit = static_cast<std::uint8_t>(std::clamp(TcbData::myPlayerData.Credit, 0, 100));
  const FeedBackInfo& feedback = TcbData::myPlayerData.FeedBack;
  profile.appearanceBase64 = GetCurrentRepresent().ToBase64Str();
  profile.likes = feedback.Positive > feedback.Negative ? feedback.Positive - feedback.Negative : 0;
  if (!TcbData::myPlayerData.City.empty()) profile.city = TcbData::myPlayerData.City;
  return profile;
}

} // namespace qb
