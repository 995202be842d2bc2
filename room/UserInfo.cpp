// The local identity, the dictionary catalogue and the player look-ups.
#include "room/UserInfo.h"

#include "engine/core/Log.h"
#include "online/TcbData.h"
#include "platform/json/JsonRecord.h"
#include "room/NetworkManager.h"
#include "room/RoomDataPersistentCache.h"
#include "room/UserProperties.h"
#include "room/wire/AvatarRepresent.h"
#include "shell/Constants.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace qb {

namespace {

constexpr char kAllKey[] = "全部"; // WordShopContainer.DefaltAllKey

// The avatar text of the look it decodes to; otherwise logged and the empty avatar.
std::string AvatarOf(const std::string& playerID, const std::string& base64Text) {
  // Encoding the decoded look again brings the text into one form: blank text becomes the empty
  // avatar without a warning, and bytes beyond the record are dropped.
  if (const auto look = AvatarRepresent::Parse(base64Text)) return look->ToBase64Str();
  log::Warning("player {}: the avatar in the profile is unreadable", playerID);
  return UserInfo::EmptyAvatar();
}

} // namespace

const std::string& UserInfo::EmptyAvatar() {
  // Encoded once, on the first call; the reference stays valid from then on.
  static const std::string empty = AvatarRepresent{}.ToBase64Str();
  return empty;
}

std::string UserInfo::FormatFiveDigits(int value) {
  // The width in {:05} counts the minus sign, so -42 formatted directly would give "-0042".
  // Padding the absolute value first gives "00042" and then "-00042".
  const std::string digits = fmt::format("{:05}", std::abs(value));
  return value < 0 ? "-" + digits : digits;
}

void UserInfo::Awake() {
  dictionarySelection = {Constants::DefaultDictDisplayName};
  dictionarySelectionV2.clear();
  officalHotWDs.clear();
  officalNewWDs.clear();
  // Seeded once per process, so waking again continues the sequence. The name drawn is a
  // placeholder until one of the Set...Info calls replaces it.
  static std::mt19937 random{std::random_device{}()};
  userCustomName = FormatFiveDigits(std::uniform_int_distribution<int>(-65535, 65534)(random));
  userCustomDesc.clear();
}

void UserInfo::SetZELTInfo(const std::string& storeUserId, const std::string& storeNickName) {
  userCustomName = TcbData::myPlayerData.Name;
  if (userCustomName.empty()) userCustomName = storeNickName;
  zeltID = storeUserId;
}

// There is no fallback here: an empty record name leaves the display name empty. zeltID keeps its
// value.
void UserInfo::SetZELTInfo() { userCustomName = TcbData::myPlayerData.Name; }

void UserInfo::SetFakeInfo() {
  userCustomName = TcbData::myPlayerData.Name;
  if (userCustomName.empty()) userCustomName = "U_" + TcbData::fakeZeltId;
  zeltID = TcbData::fakeZeltId;
}

void UserInfo::FillDictionaryCatalogue(const std::vector<std::pair<std::string, std::vector<std::string>>>& wordKey,
                                       const std::vector<std::string>& hotWD, const std::vector<std::string>& newWD) {
  dictionarySelection.clear();
  // Emptied first, so a second reply does not double the names. The reference stays valid while
  // categories are added below, because std::map does not move its elements.
  std::vector<std::string>& all = dictionarySelectionV2[kAllKey] = {};
  for (const auto& [category, names] : wordKey) {
    dictionarySelection.insert(dictionarySelection.end(), names.begin(), names.end());
    all.insert(all.end(), names.begin(), names.end());
    dictionarySelectionV2[category] = names;
  }
  // Both sets must be filled before the sort, whose comparison reads them.
  officalHotWDs = std::set<std::string>(hotWD.begin(), hotWD.end());
  officalNewWDs = std::set<std::string>(newWD.begin(), newWD.end());
  // Lists kept from an earlier reply are sorted again too, by the new sets. dictionarySelection
  // stays in reply order.
  for (auto& [category, names] : dictionarySelectionV2)
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      // With "b" hot and "c" new, the names a, b, c become b, c, a. A name in both sets counts as
      // hot, as that is compared first.
      const bool hotA = officalHotWDs.count(a) > 0, hotB = officalHotWDs.count(b) > 0;
      if (hotA != hotB) return hotA;
      const bool newA = officalNewWDs.count(a) > 0, newB = officalNewWDs.count(b) > 0;
      if (newA != newB) return newA;
      return a < b;
    });
}

std::string UserInfo::GetPlayerName(const std::string& playerID) {
  if (playerID.empty()) return kLeftRoomName;
  std::shared_ptr<RoomPlayerRecord> player;
  if (NetworkManager::TryFindPlayerInfo(playerID, player) && player) return player->name;
  std::shared_ptr<RoomRecord> room;
  UserCache cached;
  // The cache is searched by room id, so without a current room a player who has left gets the
  // placeholder.
  if (NetworkManager::TryGetCurrentRoom(room) && RoomDataPersistentCache::TryFindUserFromCache(room->id, playerID, cached))
    return cached.name;
  return kLeftRoomName;
}

// Looks in the same places as GetPlayerName but falls back to kLeftName, a different text from
// kLeftRoomName.
std::pair<std::string, std::string> UserInfo::GetPlayerNameAndIconSeed(const std::string& playerID) {
  if (playerID.empty()) return {kLeftName, EmptyAvatar()};
  std::shared_ptr<RoomPlayerRecord> player;
  if (NetworkManager::TryFindPlayerInfo(playerID, player) && player) {
    UserProperties profile;
    std::string error;
    // An unreadable profile costs only the avatar; the name comes from the player record and is
    // still returned.
    if (!json::FromText(player->customProfile, profile, error)) {
      log::Warning("player {}: the room profile is unreadable ({})", playerID, error);
      return {player->name, EmptyAvatar()};
    }
    return {player->name, AvatarOf(playerID, profile.appearanceBase64)};
  }
  std::shared_ptr<RoomRecord> room;
  UserCache cached;
  if (NetworkManager::TryGetCurrentRoom(room) && RoomDataPersistentCache::TryFindUserFromCache(room->id, playerID, cached))
    return {cached.name, AvatarOf(playerID, cached.property.appearanceBase64)};
  return {kLeftName, EmptyAvatar()};
}

} // namespace qb
