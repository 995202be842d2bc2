// The network manager's changes to the local player's profile: each applies to the cloud player record at once
// and queues its operation on the batched stream; none waits for the server.
#include "room/NetworkManager.h"

#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"

namespace qb {

void NetworkManager::ChangeSex(AvatarSex sex) {
  PlayerData& record = TcbData::myPlayerData;
  if (static_cast<AvatarSex>(record.Sex) == sex) return;
  record.Sex = static_cast<std::uint8_t>(sex);
  TcbMsg::SendChangeSex(static_cast<std::uint8_t>(sex));
}

void NetworkManager::ChangeEquipment(std::int32_t dataID) {
  if (const AvatarItem* item = CatalogueItem(dataID)) ChangeEquipment(*item);
}

void NetworkManager::ChangeEquipment(const AvatarItem& data) {
  ChangeSex(data.sex);
  if (IsItemWearing(data)) return;
  TcbData::myPlayerData.Equip[static_cast<std::int32_t>(data.sex)][static_cast<std::int32_t>(data.bodyPart)] = data.id;
  TcbMsg::SendChangeEquip(static_cast<std::uint8_t>(data.bodyPart), data.id);
}

void NetworkManager::BuyAndWearEquipment(const AvatarItem& data) {
  PlayerData& record = TcbData::myPlayerData;
  if (IsItemUnlocked(data)) return;
  const std::int64_t cost = ItemCost(data);
  if (record.Gold < cost) {
    log::Error("钱不够，不能买。");
    return;
  }
  record.Gold -= static_cast<std::int32_t>(cost);
  record.Items[data.id] = 1;
  TcbMsg::SendShopUseGold(data.id, 1);
  // An item of the other sex is owned but not worn, and the sex stays.
  if (static_cast<AvatarSex>(record.Sex) != data.sex) return;
  record.Equip[static_cast<std::int32_t>(data.sex)][static_cast<std::int32_t>(data.bodyPart)] = data.id;
  TcbMsg::SendChangeEquip(static_cast<std::uint8_t>(data.bodyPart), data.id);
}

std::int64_t NetworkManager::ItemCost(const AvatarItem& item) {
  return static_cast<std::int64_t>(item.price) * TcbData::CustomDataConfig.GoldReward;
}

Routine NetworkManager::ChangeUserName(std::string userName) {
  auto answered = std::make_shared<bool>(false);
  const bool* seen = answered.get();
  TcbMsg::SendChangeName(userName, [answered](bool) { *answered = true; });
  co_await WaitUntil([seen] { return *seen; });
  co_await WaitForNextFrame();
}

} // namespace qb
