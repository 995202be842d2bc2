// The controller's friend side: the handlers of the instant-messaging layer's events (friend requests, the
// friend system messages, signed out elsewhere) and the two endless loops that keep the friend caches and the
// player's presence card current.
#include "game/GameStateController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "online/FriendListContainer.h"
#include "lobby/FriendListWindow.h"
#include "online/IMUtil.h"
#include "online/SystemMessageData.h"
#include "room/NetworkManager.h"

namespace qb {

namespace {

bool FriendsWindowShown() { return FriendListWindow::instance && FriendListWindow::instance->IsShown(); }

void MarkFriendsWindowDirty() {
  if (FriendListWindow::instance) FriendListWindow::instance->MarkAsFriendDataDirty();
}

// Waits one frame at a time, counting unscaled time, until `until()` or more than `seconds` have passed.
template <class Until> Routine WaitAtMost(double seconds, Until until) {
  double waited = 0;
  while (!until() && waited <= seconds) {
    co_await WaitForNextFrame();
    waited += Engine::Current().Time().unscaledDeltaTime;
  }
}

} // namespace

void GameStateController::SubscribeToInstantMessaging() {
  imConnections_.clear();
  imConnections_.push_back(
      IMUtil::OnNewFriendApplicationReceived.Connect([this](const im::FriendAddPendency& p) { OnFriendRequestComing(p); }));
  imConnections_.push_back(IMUtil::OnNewMessageReceived.Connect([this](const im::ImMessage& m) { OnNewMessageComing(m); }));
  imConnections_.push_back(IMUtil::OnKickedOff.Connect([this] { OnKickedOff(); }));
}

void GameStateController::OnFriendRequestComing(const im::FriendAddPendency& pendency) {
  // The wording is another player's card: a request without one, or carrying my own id, is not kept.
  if (!FriendListContainer::IsRequestFromOtherPlayer(pendency.friend_add_pendency_add_wording)) return;
  FriendListContainer::AddNewFriendRequest(pendency);
  MarkFriendsWindowDirty();
}

void GameStateController::OnNewMessageComing(const im::ImMessage& message) {
  if (message.conversation != im::ConversationType::OneToOne || message.elements.empty() ||
      message.elements.front().type != im::ElementType::Text)
    return;
  const SystemMessageData data(message.elements.front().content);
  if (data.msgType == SystemMessageType::None || !FriendListContainer::inited) return;
  const std::string& sender = message.sender;
  // Only a player the friendship concerns may change it: a friend, a player with a request either way. Anyone
  // else who sends "1" or "2" is ignored, so a stranger cannot put himself on the list.
  im::FriendAddPendency request;
  if (!NetworkManager::HasFriend(sender) && !FriendListContainer::TryGetFriendRequest(sender, request) &&
      !message.senderIsContact) {
    log::Warning("a friend system message from {}, who is neither a friend nor asked, was ignored", sender);
    return;
  }
  FriendListContainer::DeleteFriendRequest(sender);
  if (data.msgType == SystemMessageType::FriendDeleted) {
    FriendListContainer::DeleteFriend(sender);
    MarkFriendsWindowDirty();
    OnFriendDeletedByOtherOnline.Raise(sender);
    return;
  }
  im::FriendProfile added;
  added.friend_profile_identifier = sender;
  added.friend_profile_add_source = "system_code";
  const im::IImClient* client = IMUtil::Client();
  added.friend_profile_add_time = client ? client->GetServerTime() : 0;
  added.friend_profile_user_profile = message.senderProfile;
  added.friend_profile_user_profile.user_profile_identifier = sender;
  FriendListContainer::AddNewFriend(added);
  MarkFriendsWindowDirty();
  onFriendAcceptedByOtherOnline.Raise(sender);
}

Routine GameStateController::FriendSyncLoop() {
  // Routines are made before they are awaited: GCC 12 destroys class temporaries of a co_await expression twice.
  FriendListContainer::MarkAsNotInit();
  Routine tcb = NetworkManager::WaitForTCBReady();
  co_await std::move(tcb);
  Routine im = NetworkManager::WaitForIMSDKReady();
  co_await std::move(im);
  Routine friends = NetworkManager::SyncFriendList();
  co_await std::move(friends);
  Routine pending = NetworkManager::SyncPendingFriendList();
  co_await std::move(pending);
  for (;;) {
    Routine wait = WaitAtMost(kFriendLoopSeconds, [] { return FriendsWindowShown(); });
    co_await std::move(wait);
    co_await WaitUntil([] {
      std::shared_ptr<RoomRecord> room;
      return !NetworkManager::TryGetCurrentRoom(room);
    });
    Routine tcbAgain = NetworkManager::WaitForTCBReady();
    co_await std::move(tcbAgain);
    Routine imAgain = NetworkManager::WaitForIMSDKReady();
    co_await std::move(imAgain);
    Routine refresh = NetworkManager::UpdateSingleUserProperty(10);
    co_await std::move(refresh);
    if (FriendsWindowShown()) FriendListWindow::instance->SyncFriendData();
    co_await WaitForSecondsRealtime(2);
  }
}

Routine GameStateController::PresenceCardLoop() {
  for (;;) {
    Routine wait = WaitAtMost(kFriendLoopSeconds, [this] { return syncAvatarDirty; });
    co_await std::move(wait);
    syncAvatarDirty = false;
    Routine tcb = NetworkManager::WaitForTCBReady();
    co_await std::move(tcb);
    Routine im = NetworkManager::WaitForIMSDKReady();
    co_await std::move(im);
    Routine card = NetworkManager::SyncPropertiesWithIMSDK();
    co_await std::move(card);
    co_await WaitForSecondsRealtime(2);
  }
}

} // namespace qb
