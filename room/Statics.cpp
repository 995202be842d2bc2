/*
 * Puts static state back by plain assignment, beginning with the online layer, then the network
 * manager, the room holder and the user info. No signal is raised on the way; listeners are just
 * dropped. The list is kept by hand, so a static added to one of these classes needs a line here,
 * or its value carries over into the next test.
 */
#include "room/Statics.h"

#include "online/Statics.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "room/UserInfo.h"

namespace qb {

void ResetRoomStatics() {
  ResetOnlineStatics();
  NetworkManager::roomV3.reset();
  NetworkManager::lastSyncServerUTC = 0;
  NetworkManager::lastSyncGameTime = 0;
  NetworkManager::friendListSyncing = false;
  NetworkManager::roomCloud = {};
  NetworkManager::onJoinRoom.DisconnectAll();
  NetworkManager::onLeaveRoom.DisconnectAll();
  NetworkManager::onDismissRoom.DisconnectAll();
  NetworkManager::onRoomPropertyChanged.DisconnectAll();
  NetworkManager::onPlayerBeenKickedOut.DisconnectAll();
  NetworkManager::onPlayerNetworkStatusChanged.DisconnectAll();
  NetworkManager::onPlayerCustomStatusChanged.DisconnectAll();
  NetworkManager::onPlayerProfileChanged.DisconnectAll();
  NetworkManager::onMessageFromOtherPlayer.DisconnectAll();
  NetworkManager::onMessageFromServer.DisconnectAll();
  NetworkManager::onSystemMessage.DisconnectAll();
  NetworkManager::onLeavingRoom.DisconnectAll();
  // Both are null afterwards, so whoever relies on them has to set them again.
  NetworkManager::currentStageOf = nullptr;
  NetworkManager::findCatalogueItem = nullptr;
  RoomV3::CreateRoomSetting = {};
  RoomV3::Cursor = 0;
  RoomV3::ServerCursor = 0;
  RoomV3::RoomList.clear();
  // The name ends up empty, not as the random number that UserInfo::Awake gives it.
  UserInfo::userCustomName.clear();
  UserInfo::zeltID.clear();
  UserInfo::userCustomDesc.clear();
  UserInfo::dictionarySelection.clear();
  UserInfo::dictionarySelectionV2.clear();
  UserInfo::officalHotWDs.clear();
  UserInfo::officalNewWDs.clear();
}

} // namespace qb
