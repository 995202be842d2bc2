// The local player's profile: reads of the player record, the profile the network manager hands to the room
// server, and the wardrobe changes that update the record at once and queue their operations.
#include "room/NetworkManager.h"

#include "content/AvatarStorage.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "room/UserInfo.h"

#include <algorithm>
#include <memory>

namespace qb {

AvatarRepresent NetworkManager::GetCurrentRepresent(std::optional<AvatarSex> previewSex) {
  const PlayerData& record = TcbData::myPlayerData;
  const AvatarSex sex = previewSex.value_or(static_cast<AvatarSex>(record.Sex));
  const auto worn = record.Equip.find(static_cast<std::int32_t>(sex));
  if (worn == record.Equip.end()) return AvatarRepresent(sex, {});
  return AvatarRepresent(sex, worn->second);
}

AvatarRepresent NetworkManager::GetCurrentRepresent(const AvatarData& toPreviewPart,
                                                    std::optional<AvatarSex> previewSex) {
  const PlayerData& record = TcbData::myPlayerData;
  const AvatarSex sex = previewSex.value_or(static_cast<AvatarSex>(record.Sex));
  const auto worn = record.Equip.find(static_cast<std::int32_t>(sex));
  if (sex != toPreviewPart.sex || worn == record.Equip.end()) return GetCurrentRepresent(sex);
  std::map<std::int32_t, std::int32_t> tried = worn->second;
  tried[static_cast<std::int32_t>(toPreviewPart.bodyPart)] = toPreviewPart.id;
  return AvatarRepresent(sex, tried);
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

std::int32_t NetworkManager::GetAdsWatchedCount() { return TcbData::myPlayerData.ReadAds; }

AvatarSex NetworkManager::GetCurrentSex() { return static_cast<AvatarSex>(TcbData::myPlayerData.Sex); }

bool NetworkManager::IsItemUnlocked(std::int32_t itemID) { return TcbData::myPlayerData.Items.contains(itemID); }

bool NetworkManager::IsItemWearing(const AvatarData& item) {
  if (!AvatarStorage::TryGetData(item.id)) return false;
  const auto& equip = TcbData::myPlayerData.Equip;
  const auto worn = equip.find(static_cast<std::int32_t>(item.sex));
  if (worn == equip.end()) return false;
  const auto at = worn->second.find(static_cast<std::int32_t>(item.bodyPart));
  return at != worn->second.end() && at->second == item.id;
}

std::int64_t NetworkManager::ItemCost(const AvatarData& item) {
  return std::int64_t{item.price} * TcbData::CustomDataConfig.GoldReward;
}

void NetworkManager::ChangeSex(AvatarSex sex) {
  const auto value = static_cast<std::uint8_t>(sex);
  if (TcbData::myPlayerData.Sex == value) return;
  TcbData::myPlayerData.Sex = value;
  TcbMsg::SendChangeSex(value);
}

void NetworkManager::ChangeEquipment(std::int32_t dataID) {
  if (const AvatarData* data = AvatarStorage::TryGetData(dataID)) ChangeEquipment(*data);
}

void NetworkManager::ChangeEquipment(const AvatarData& data) {
  if (GetCurrentSex() != data.sex) ChangeSex(data.sex);
  auto& worn = TcbData::myPlayerData.Equip[static_cast<std::int32_t>(data.sex)];
  const auto part = static_cast<std::int32_t>(data.bodyPart);
  const auto at = worn.find(part);
  if (at != worn.end() && at->second == data.id) return;
  worn[part] = data.id;
  TcbMsg::SendChangeEquip(static_cast<std::uint8_t>(part), data.id);
}

void NetworkManager::BuyAndWearEquipment(const AvatarData& data) {
  PlayerData& record = TcbData::myPlayerData;
  if (IsItemUnlocked(data.id)) return;
  const std::int64_t cost = ItemCost(data);
  if (record.Gold < cost || cost < 0) {
    log::Error("钱不够，不能买。");
    return;
  }
  record.Gold = static_cast<std::int32_t>(record.Gold - cost);
  record.Items[data.id] = 1;
  TcbMsg::SendShopUseGold(data.id, 1);
  if (data.sex != GetCurrentSex()) return; // owned, worn later
  const auto part = static_cast<std::int32_t>(data.bodyPart);
  record.Equip[static_cast<std::int32_t>(data.sex)][part] = data.id;
  TcbMsg::SendChangeEquip(static_cast<std::uint8_t>(part), data.id);
}

Routine NetworkManager::ChangeUserName(std::string userName) {
  auto answered = std::make_shared<bool>(false);
  TcbMsg::SendChangeName(userName, [answered](bool) { *answered = true; });
  const bool* done = answered.get(); // plain pointers only in awaited lambdas (GCC 12 destroys them twice)
  co_await WaitUntil([done] { return *done; });
  co_await WaitForNextFrame();
}

} // namespace qb
