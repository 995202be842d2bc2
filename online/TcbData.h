// The signed-in player's cloud state, for the life of the process: the cloud user, the tokens and the room-server
// token (memory only, never logged), the player record, the server's tuning values, a few fixed marks and the
// event raised after a player-info sync. Main thread only.
#pragma once

#include "engine/core/Signal.h"
#include "online/CustomDataConfig.h"
#include "online/GainItemInfo.h"
#include "online/PlayerData.h"
#include "platform/cloud/CloudAuthState.h"
#include "platform/cloud/CloudUser.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

struct TcbData {
  static inline std::int32_t MaxBlackCount = 200;
  // The cloud's record of the signed-in user; only its uuid is read.
  static inline std::optional<cloud::CloudUser> UserInfo;
  static inline std::string AccessToken;
  static inline std::string RefreshToken;
  static inline std::string LoginTicket;
  static inline std::optional<std::string> AuthType;
  static inline std::string GSToken; // the room-server token
  // The store user id of the development account used where there is no store sign-in (UserInfo.SetFakeInfo).
  static inline std::string fakeZeltId = "dev-0001";
  static inline std::int32_t TotalHotMark = 5000;
  static inline std::int32_t WeekHotMark = 500;
  static inline std::uint64_t NewMark = 604800000; // 7 days in ms
  static inline std::uint64_t BeginTimeStamp = 0;  // ms, set at the end of a successful sign-in
  static inline PlayerData myPlayerData;
  static inline qb::CustomDataConfig CustomDataConfig;
  static inline Signal<> OnDataSync;
  // What the latest advert reward added (gold or credit), as the backend's reply says: the toasts show it.
  static inline std::int32_t LastAdvertGrant = 0;

  static void RecordUserInfo(const cloud::CloudUser& userInfo, const cloud::CloudAuthState& authState,
                             const std::string& ticket, const std::string& token);
  // Adds the grant's count to the item's entry, creating it at 0 first when the item is not owned.
  static void GainItem(const GainItemInfo& info);
  static void TriggerSync();
};

} // namespace qb
