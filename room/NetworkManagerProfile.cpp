// The local player's profile, read from the cloud player record, and as the network manager hands it to the room
// server.
#include "room/NetworkManager.h"

#include "online/TcbData.h"
#include "room/UserInfo.h"

#include <algorithm>

namespace qb {

AvatarRepresent NetworkManager::GetCurrentRepresent(std::optional<AvatarSex> previewSex) {
  const PlayerData& record = TcbData::myPlayerData;
  // The preview choice wins over the recorded sex. Equip is keyed by sex first, then by body part,
  // with the item's ID as the value.
  const AvatarSex sex = previewSex.value_or(static_cast<AvatarSex>(record.Sex));
  const auto worn = record.Equip.find(static_cast<std::int32_t>(sex));
  // A sex with no outfit on record gives an avatar with no items.
  if (worn == record.Equip.end()) return AvatarRepresent(sex, {});
  return AvatarRepresent(sex, worn->second);
}

AvatarRepresent NetworkManager::GetCurrentRepresent(const AvatarItem& toPreviewPart, std::optional<AvatarSex> previewSex) {
  const PlayerData& record = TcbData::myPlayerData;
  const AvatarSex sex = previewSex.value_or(static_cast<AvatarSex>(record.Sex));
  // A part made for the other sex cannot be tried on, so the plain outfit of the chosen sex is
  // returned.
  if (sex != toPreviewPart.sex) return GetCurrentRepresent(sex);
  const auto worn = record.Equip.find(static_cast<std::int32_t>(sex));
  if (worn == record.Equip.end()) return AvatarRepresent(sex, {});
  std::map<std::int32_t, std::int32_t> tried = worn->second; // a copy: the record keeps what is worn
  // Assigning by body part replaces what is worn there or adds a new entry. With {2: 15} worn,
  // trying item 31 on part 2 gives {2: 31}; on part 4 it gives {2: 15, 4: 31}.
  tried[static_cast<std::int32_t>(toPreviewPart.bodyPart)] = toPreviewPart.id;
  return AvatarRepresent(sex, tried);
}

std::string NetworkManager::GetUserCharacterName() { return TcbData::myPlayerData.Name; }

std::int32_t NetworkManager::GetAdsWatchedCount() { return TcbData::myPlayerData.ReadAds; }

AvatarSex NetworkManager::GetCurrentSex() { return static_cast<AvatarSex>(TcbData::myPlayerData.Sex); }

bool NetworkManager::IsItemUnlocked(std::int32_t itemID) { return TcbData::myPlayerData.Items.contains(itemID); }

bool NetworkManager::IsItemWearing(std::int32_t itemID) {
  const AvatarItem* item = CatalogueItem(itemID);
  // An ID that the catalogue does not know counts as not worn.
  return item && IsItemWearing(*item);
}

bool NetworkManager::IsItemWearing(const AvatarItem& item) {
  const auto& equip = TcbData::myPlayerData.Equip;
  // The outfit looked up is that of the item's own sex, so an item can count as worn while the
  // player currently uses the other one.
  const auto worn = equip.find(static_cast<std::int32_t>(item.sex));
  if (worn == equip.end()) return false;
  const auto part = worn->second.find(static_cast<std::int32_t>(item.bodyPart));
  return part != worn->second.end() && part->second == item.id;
}

std::int32_t NetworkManager::GetCurrentGold() { return TcbData::myPlayerData.Gold; }

std::uint8_t NetworkManager::GetCurrentCredit() {
  // Clamping must come before the narrowing cast: 300 becomes 100, where the cast alone would give
  // 44, and -5 becomes 0 instead of 251.
  return static_cast<std::uint8_t>(std::clamp(TcbData::myPlayerData.Credit, 0, 100));
}

const std::string& NetworkManager::GetCity() { return TcbData::myPlayerData.City; }

std::uint64_t NetworkManager::GetCurrentLikes() {
  const FeedBackInfo& feedback = TcbData::myPlayerData.FeedBack;
  // Comparing first keeps the unsigned result from wrapping: 5 against 3 gives 2, and 3 against 5
  // gives 0 rather than a huge number.
  return feedback.Positive > feedback.Negative ? feedback.Positive - feedback.Negative : 0;
}

std::uint32_t NetworkManager::GetCurrentGoldenCount() { return TcbData::myPlayerData.Achievement.Fst; }
std::uint32_t NetworkManager::GetCurrentSilverCount() { return TcbData::myPlayerData.Achievement.Snd; }
std::uint32_t NetworkManager::GetCurrentBrownCount() { return TcbData::myPlayerData.Achievement.Trd; }

UserProperties NetworkManager::GetCurrentUserPropertyForGaming() {
  UserProperties profile;
  // The ID comes from UserInfo, while the other values come from the cloud player record.
  profile.zeltID = UserInfo::zeltID;
  profile.credit = GetCurrentCredit();
  profile.likes = GetCurrentLikes();
  profile.appearanceBase64 = GetCurrentRepresent().ToBase64Str();
  // An empty city is not copied, so the profile keeps its default.
  if (!TcbData::myPlayerData.City.empty()) profile.city = TcbData::myPlayerData.City;
  return profile;
}

} // namespace qb
