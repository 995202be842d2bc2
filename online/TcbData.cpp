// Recording the sign-in, item grants and the sync event.
#include "online/TcbData.h"

namespace qb {

void TcbData::RecordUserInfo(const cloud::CloudUser& userInfo, const cloud::CloudAuthState& authState,
                             const std::string& ticket, const std::string& token) {
  UserInfo = userInfo;
  AccessToken = authState.accessToken;
  RefreshToken = authState.refreshToken;
  AuthType = authState.authType;
  LoginTicket = ticket;
  GSToken = token;
}

void TcbData::GainItem(const GainItemInfo& info) {
  auto& count = myPlayerData.Items[info.Id]; // a new entry starts at 0
  // Wire numbers: add with wrap-around rather than signed overflow.
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(info.Count));
}

void TcbData::TriggerSync() {
  if (!OnDataSync.Empty()) OnDataSync.Raise();
}

} // namespace qb
