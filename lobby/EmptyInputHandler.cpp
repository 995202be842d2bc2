/*
 * Measures how long the local player has sat not ready in front of the shown ready list, and acts
 * when the limit is reached. Update drives it all: it refreshes the scene clock, checks the busy
 * circle, the list and the room in that order, lets an owner broadcast the time left, and calls
 * Act, which starts a leave or a hand-over routine. Owner broadcasts come in through the
 * subscription made in Start and are stored with the scene time. The two timer getters just read
 * this state, so a display can poll them.
 */
#include "lobby/EmptyInputHandler.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Waits.h"
#include "lobby/ReadyListView.h"
#include "lobby/RoomSettingsView.h"
#include "lobby/TimingClock.h"
#include "room/C2SMessages.h"
#include "room/NetworkManager.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/SimpleAlertView.h"
#include "shell/UtilExtensions.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qb {

namespace {

constexpr float kLeaveTearDownDelay = 0.5f; // the leave request goes before the local room state is torn down

} // namespace

bool EmptyInputHandler::IsPrivateRoom(const RoomRecord& room) { return room.type.ends_with('p'); }

std::pair<float, float> EmptyInputHandler::GetTimer() const {
  if (!isInReadyState) return {0.0f, 1.0f};
  return {timer, considerAsEmptyTime};
}

std::pair<float, float> EmptyInputHandler::GetOwnerTimer(bool clamp) const {
  if (!isInReadyState || std::isnan(currentOwnerTimer.first)) return {0.0f, 1.0f};
  if (NetworkManager::AmIOwner()) return {considerAsEmptyTime - timer, considerAsEmptyTime};
  // The estimate runs on between broadcasts: 7 s received at scene time 100 gives 3.5 at 103.5 and
  // -2 at 109. Without `clamp` the negative value survives, which is what a caller needs to
  // compare it with EmptyCounter's kOwnerLostAt.
  float left = currentOwnerTimer.first - static_cast<float>(currentGameTimeDouble - currentOwnerTimer.second);
  if (clamp) left = std::max(left, 0.0f);
  return {left, considerAsEmptyTime};
}

bool EmptyInputHandler::IsRoomSatisfied(int minPlayerCount, float minReadyPercentage) {
  try {
    std::shared_ptr<RoomRecord> room;
    if (!NetworkManager::TryGetCurrentRoom(room)) return false;
    if (static_cast<int>(room->playerList.size()) < minPlayerCount) return false;
    if (minReadyPercentage <= 0) return true;
    int settled = 0;
    for (const auto& player : room->playerList)
      if (player && (UtilExtensions::IsReady(*player) || !UtilExtensions::IsPlayerOnline(*player))) ++settled;
    // The share is taken of `minPlayerCount`, not of the players present: 4 and 0.7 give 2.8, cut
    // to 2, so two settled players are enough even in a room of eight.
    return settled >= static_cast<int>(static_cast<float>(minPlayerCount) * minReadyPercentage);
  } catch (const std::exception& e) {
    log::Error("EmptyInputHandler: the room's players could not be counted: {}", e.what());
    return false;
  }
}

const RoomPlayerRecord* EmptyInputHandler::ChooseNewOwner(const RoomRecord& room) {
  // The first pass accepts ready players and the second drops that demand. The result points into
  // `room`, so it is valid no longer than the record's player list.
  for (bool needReady : {true, false})
    for (const auto& player : room.playerList)
      if (player && !NetworkManager::IsMe(*player) && UtilExtensions::IsPlayerOnline(*player) &&
          (!needReady || UtilExtensions::IsReady(*player)))
        return player.get();
  return nullptr;
}

bool EmptyInputHandler::IsReady() const {
  const ReadyListView* list = readyList.Get();
  return list && list->IsReady();
}

void EmptyInputHandler::Start() {
  messages_ = NetworkManager::onMessageFromOtherPlayer.Connect(
      [this](const PlayerMessageEvent& e, const PlayerMessageJson& m) { OnMessageFromOtherPlayer(e, m); });
  currentOwnerTimer = {kNone, kNone};
  // A broadcast may arrive before the first Update and is then stamped with this time.
  currentGameTimeDouble = Engine::Current().Time().timeSinceLevelLoad;
}

void EmptyInputHandler::OnMessageFromOtherPlayer(const PlayerMessageEvent& e, const PlayerMessageJson& message) {
  if (message.type != PlayerMessageJson::MessageType::OwnerTimer) return;
  // Only the owner's own clock counts: another player's forged broadcast would show a false countdown.
  std::shared_ptr<RoomRecord> room;
  if (!NetworkManager::TryGetCurrentRoom(room) || e.sendPlayerId != room->owner) {
    log::Warning("EmptyInputHandler: an owner timer from {}, who is not the owner, is dropped",
                 log::Escaped(e.sendPlayerId));
    return;
  }
  // A NaN would read as "no broadcast known" in GetOwnerTimer, and an infinite value would never
  // count down.
  if (!std::isfinite(message.ownerTimer)) return;
  currentOwnerTimer = {message.ownerTimer, currentGameTimeDouble};
}

void EmptyInputHandler::Reset() {
  timer = 0;
  currentOwnerTimer = {kNone, kNone};
}

void EmptyInputHandler::Update() {
  const FrameTime& time = Engine::Current().Time();
  const float dt = time.unscaledDeltaTime;
  // Set before the early returns below, so that the estimate of the owner's time runs on while the
  // busy circle holds the local timer.
  currentGameTimeDouble = time.timeSinceLevelLoad;
  syncOwnerTimer = std::max(0.0f, syncOwnerTimer - dt);

  if (const ConnectionCircle* busy = connectionCircle.Get(); busy && busy->IsOn()) return;

  const ReadyListView* list = readyList.Get();
  const bool listShown = list && list->isActiveAndEnabled();
  if (!isInReadyState) {
    // With no previous owner remembered, the first watched frame takes the room's owner as a
    // change.
    prevOwner.clear();
    if (!listShown) return;
    isInReadyState = true;
    Reset();
  } else if (!listShown) {
    isInReadyState = false;
    Reset();
    return;
  }

  std::shared_ptr<RoomRecord> room;
  if (!NetworkManager::TryGetCurrentRoom(room) || IsPrivateRoom(*room)) {
    Reset();
    return;
  }
  const bool owner = NetworkManager::AmIOwner();
  if (room->owner != prevOwner) {
    prevOwner = room->owner;
    // Gaining the role starts a full period; otherwise someone who had waited 9 of 10 s as a guest
    // would hand the role on a second later.
    if (owner) timer = 0;
  }
  // Placed before the returns below, so an owner who is ready or whose room is too small still
  // broadcasts.
  if (syncOwnerTimer <= 0 && owner) {
    syncOwnerTimer = syncOwnerTimerCD;
    PlayerMessageJson broadcast;
    broadcast.type = PlayerMessageJson::MessageType::OwnerTimer;
    broadcast.ownerTimer = considerAsEmptyTime - timer;
    NetworkManager::SendMessageToOthers(broadcast);
  }
  if (owner && room->playerList.size() < static_cast<std::size_t>(kMinPlayers)) {
    timer = 0;
    return;
  }
  const TimingClock* banner = readyCounterDown.Get();
  if ((banner && banner->gameObject().activeInHierarchy()) || IsReady()) {
    // With the defaults the cap is 10 - 5 = 5: a timer at 8 drops to 5 and one at 3 stays, so a
    // player who cancels has at least 5 s before Act.
    timer = std::min(timer, considerAsEmptyTime - kReadyCapLeft);
    return;
  }
  timer += dt;
  if (timer >= considerAsEmptyTime && !currentCoroutine.IsRunning()) {
    Act(*room);
    // Also reached when Act found no successor; the next attempt then comes a full period later.
    timer = 0;
  }
}

void EmptyInputHandler::Act(const RoomRecord& room) {
  if (!NetworkManager::AmIOwner()) {
    if (ErrorDialog* dialog = errorDialog.Get()) dialog->Show(kLeftDialog, "确认", "", nullptr);
    StartRoutine(LeaveForIdling());
    return;
  }
  const RoomPlayerRecord* chosen = ChooseNewOwner(room);
  if (!chosen) return;
  log::Info("由于自己是房主并且超时没有进行任何操作，因此将房主转交给其他玩家");
  SimpleAlertView::Show(2.0f, kHandOverToast, false, false);
  if (RoomSettingsView* settings = roomSettings.Get(); settings && settings->IsOpen()) settings->OnBackgroundClicked();
  currentCoroutine = StartRoutine(HandOver(room.name, chosen->id));
}

// Both strings are taken by value because the routine can outlive the room record from which Act
// reads them.
Routine EmptyInputHandler::HandOver(std::string roomName, std::string newOwner) {
  co_await NetworkManager::ChangeRoomProperties(std::move(roomName), std::move(newOwner), std::nullopt, std::nullopt,
                                                std::nullopt, true, nullptr, nullptr);
}

Routine EmptyInputHandler::LeaveForIdling() {
  // The invitation to this room must not be offered again by the room list.
  Engine::Current().Platform().SetClipboardText("");
  // Without a manager just the request is skipped; the local room state is still torn down below.
  if (NetworkManager* manager = NetworkManager::GetInstance())
    co_await manager->SendToServerV3(MsgId::C2S_LeaveRoom, std::make_shared<C2SLeaveRoom>());
  co_await WaitForSecondsRealtime(kLeaveTearDownDelay);
  NetworkManager::LeaveRoomV3();
}

} // namespace qb
