/*
 * Returns the online layer's static members to their starting values, after the shell's own reset,
 * and disconnects the listeners of its signals. Sign-in tokens, the player record and the
 * messaging identity are cleared, so one test's sign-in does not leak into the next.
 */
#include "online/Statics.h"

#include "online/FriendListContainer.h"
#include "online/IMUtil.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "shell/Statics.h"

namespace qb {

void ResetOnlineStatics() {
  ResetShellStatics();
  // The values assigned here repeat the initialisers in TcbData.h; change both together, or a
  // reset process differs from a fresh one.
  TcbData::MaxBlackCount = 200;
  TcbData::UserInfo.reset();
  TcbData::AccessToken.clear();
  TcbData::RefreshToken.clear();
  TcbData::LoginTicket.clear();
  TcbData::AuthType.reset();
  TcbData::GSToken.clear();
  TcbData::fakeZeltId = "dev-0001";
  TcbData::TotalHotMark = 5000;
  TcbData::WeekHotMark = 500;
  TcbData::NewMark = 604800000;
  TcbData::BeginTimeStamp = 0;
  TcbData::myPlayerData = {};
  TcbData::CustomDataConfig = {};
  TcbData::OnDataSync.DisconnectAll();
  TcbUtil::App.reset();
  TcbUtil::initNameQueue = nullptr;
  TcbUtil::decodeDict.clear();
  TcbUtil::decodeSB.clear();
  TcbUtil::oldPhrase = 0;
  TcbUtil::s2cStream.clear();
  TcbUtil::s2cReader = {};
  FriendListContainer::Reset();
  IMUtil::Uninstall();
  IMUtil::OnNewFriendApplicationReceived.DisconnectAll();
  IMUtil::OnNewMessageReceived.DisconnectAll();
  IMUtil::OnKickedOff.DisconnectAll();
  IMUtil::sdk_app_id = 0;
  IMUtil::user_id.clear();
  IMUtil::user_sig.clear();
  IMUtil::dataFolder.clear();
}

} // namespace qb
