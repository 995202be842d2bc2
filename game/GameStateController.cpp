// The game scene's central controller: the record and chat queues, the per-room cache and the main loop.
#include "game/GameStateController.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/routine/Waits.h"
#include "game/ChatView.h"
#include "game/UIViewTransitionManager.h"
#include "room/GetCurrentStage.h"
#include "room/wire/MsgId.h"
#include "online/AdMgr.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "room/UserSharedBooleanMask.h"
#include "shell/ConnectionCircle.h"
#include "shell/Constants.h"
#include "shell/DrawGameSettings.h"
#include "shell/ErrorDialog.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"

#include <fmt/format.h>

namespace qb {

namespace {

// Record texts can be large; the log keeps their start.
constexpr std::size_t kLoggedTextBytes = 512;

std::string_view LoggedPrefix(std::string_view text) {
  if (text.size() <= kLoggedTextBytes) return text;
  return text.substr(0, utf8::SequenceStart(text, kLoggedTextBytes)); // not inside a UTF-8 sequence
}

// The answer of a dialog, kept apart from the routine that waits for it, so a dialog answered after the routine
// was stopped writes into a live object.
struct DialogAnswer {
  bool answered = false;
  bool yes = false;
};

} // namespace

// --- Construction, wake-up, teardown ----------------------------------------------------------------------------

void GameStateController::Awake() {
  instance = this;
  // Both record queues start with slots made: a client the machine starves for a while receives a burst of records
  // in one frame, and a slot made then would take memory in the middle of a game. Longer records grow their slot
  // once.
  constexpr std::size_t kPreparedRecords = 32;
  constexpr std::size_t kPreparedRecordBytes = 2048;
  for (PendingRecords* queue : {&pendingData, &drainedData_}) {
    queue->slots.resize(kPreparedRecords);
    for (auto& [roomId, text] : queue->slots) {
      roomId.reserve(64);
      text.reserve(kPreparedRecordBytes);
    }
  }
  currentJson.clear();
  muteDismissRoomMessageTime = 0;
  gameKickedOff = false;

  connections_.push_back(NetworkManager::onJoinRoom.Connect([this](const JoinRoomEvent& e) { OnJoinRoom(e); }));
  connections_.push_back(NetworkManager::onLeaveRoom.Connect([this](const LeaveRoomEvent& e) { OnLeaveRoom(e); }));
  connections_.push_back(
      NetworkManager::onDismissRoom.Connect([this](const DismissRoomEvent& e) { OnDismissRoom(e); }));
  connections_.push_back(NetworkManager::onPlayerNetworkStatusChanged.Connect(
      [this](const PlayerNetworkStateEvent& e) { OnPlayerStatusChanged(e); }));
  connections_.push_back(
      NetworkManager::onMessageFromServer.Connect([this](const ServerMessageEvent& e) { OnMessageFromServer(e); }));
  connections_.push_back(NetworkManager::onMessageFromOtherPlayer.Connect(
      [this](const PlayerMessageEvent& e, const PlayerMessageJson& m) { OnMessageFromOtherPlayer(e, m); }));
  connections_.push_back(
      NetworkManager::onSystemMessage.Connect([this](const std::string& line) { AddSystemMessageToChatView(line); }));
  connections_.push_back(NetworkManager::onLeavingRoom.Connect([this] { muteDismissRoomMessageTime = 2; }));
  NetworkManager::currentStageOf = [this](const std::string& roomId) {
    return static_cast<std::int32_t>(GetCurrentState(roomId).Stage);
  };
  connections_.push_back(
      Engine::Current().onApplicationPause.Connect([this](bool paused) { OnApplicationPause(paused); }));
  SubscribeToInstantMessaging();
}

// The start-up: the sign-in, the network manager, then the main loop (the ban check, the rejoin offer and the
// notice are not part of it yet).
void GameStateController::Start() { StartRoutine(StartUp()); }

void GameStateController::OnDestroy() {
  onLostPaintsFounded = std::make_shared<Signal<const PaintMap&>>();
  connections_.clear();
  NetworkManager::currentStageOf = nullptr;
  imConnections_.clear();
  {
    std::lock_guard lock(locker2);
    pendingChat.clear();
  }
  {
    std::lock_guard lock(locker);
    pendingData = {};
  }
  currentJson.clear();
  if (instance == this) instance = nullptr;
}

// --- Look-ups and queues ------------------------------------------------------------------------------------------

GameStateJson GameStateController::GetCurrentState(const std::string& roomID) const {
  auto it = currentJson.find(roomID);
  if (it != currentJson.end()) return it->second;
  // Both server times stay 0, i.e. 1970-01-01 in the record's milliseconds: a countdown from it is long over.
  return GameStateJson{};
}

std::size_t GameStateController::PendingDataCount() {
  std::lock_guard lock(locker);
  return pendingData.count;
}

std::size_t GameStateController::PendingChatCount() {
  std::lock_guard lock(locker2);
  return pendingChat.size();
}

void GameStateController::OnMessageFromServer(const ServerMessageEvent& e) {
  std::lock_guard lock(locker);
  if (pendingData.count == pendingData.slots.size()) pendingData.slots.emplace_back();
  auto& [roomId, text] = pendingData.slots[pendingData.count++];
  roomId.assign(e.roomId);
  text.assign(e.data);
}

void GameStateController::OnMessageFromOtherPlayer(const PlayerMessageEvent& e, const PlayerMessageJson& message) {
  if (message.type != PlayerMessageJson::MessageType::Chat) return; // the owner's timer is the waiting room's
  std::lock_guard lock(locker2);
  pendingChat.push_back({e.sendPlayerId, message.chatMessage});
  if (pendingChat.size() > kMaxPendingChat) pendingChat.pop_front();
}

// --- Room events ----------------------------------------------------------------------------------------------------

void GameStateController::OnJoinRoom(const JoinRoomEvent& e) {
  AddSystemMessageToChatView(UserInfo::GetPlayerName(e.joinPlayerId) + " 加入了房间。");
}

void GameStateController::OnLeaveRoom(const LeaveRoomEvent& e) {
  if (NetworkManager::IsMe(e.leavePlayerId)) {
    if (e.room) currentJson.erase(e.room->id);
    return;
  }
  AddSystemMessageToChatView(UserInfo::GetPlayerName(e.leavePlayerId) + " 离开了房间。");
}

void GameStateController::OnDismissRoom(const DismissRoomEvent& e) {
  if (e.room) currentJson.erase(e.room->id);
  if (muteDismissRoomMessageTime > 0) return;
  SimpleAlertView::Show(2.0f, "房间已经被服务器解散", true);
}

void GameStateController::OnPlayerStatusChanged(const PlayerNetworkStateEvent& e) {
  if (NetworkManager::IsMe(e.changePlayerId)) return;
  switch (e.networkState) {
  case 0:
  case 2: AddSystemMessageToChatView(UserInfo::GetPlayerName(e.changePlayerId) + " 已经离线。"); break;
  case 1:
  case 3: AddSystemMessageToChatView(UserInfo::GetPlayerName(e.changePlayerId) + " 重新上线了。"); break;
  default: break;
  }
}

void GameStateController::OnApplicationPause(bool paused) {
  requireCheckRoom = false;
  const auto now = Engine::Current().UtcNow();
  if (paused) {
    lastLeaveToBackgroundTime = now;
    return;
  }
  const auto away = now - lastLeaveToBackgroundTime;
  if (away < -std::chrono::seconds(1) || away >= std::chrono::seconds(5)) requireCheckRoom = true;
}

// --- Per frame --------------------------------------------------------------------------------------------------

void GameStateController::Update() {
  if (gameReady && gameKickedOff) {
    ShowKickedOffDialog();
    return;
  }
  if (muteDismissRoomMessageTime > 0) muteDismissRoomMessageTime -= Engine::Current().Time().deltaTime;
  HandleServerRecords();
  HandleChatLines();
}

void GameStateController::ShowKickedOffDialog() {
  if (kickedOffDialogShown_) return;
  kickedOffDialogShown_ = true;
  log::Warning("This account signed in on another device; the game ends here");
  if (!errorDialog) {
    Engine::Current().Quit();
    return;
  }
  errorDialog->Show("您的账号已在其他设备登录，当前设备已被强制下线。", "关闭游戏", "",
                    [](bool) { Engine::Current().Quit(); });
  errorDialog->MarkAsGameEnd();
}

void GameStateController::HandleServerRecords() {
  {
    std::lock_guard lock(locker);
    std::swap(drainedData_, pendingData);
  }
  // Handled without the lock: a handler (a dialog, an event subscriber) may queue records again.
  constexpr std::size_t kKeptRecordBytes = 64 * 1024;
  for (std::size_t i = 0; i < drainedData_.count; ++i) {
    auto& [roomId, text] = drainedData_.slots[i];
    HandleServerRecord(roomId, text);
    if (text.capacity() > kKeptRecordBytes) std::string().swap(text);
  }
  drainedData_.count = 0;
}

void GameStateController::HandleServerRecord(const std::string& roomId, const std::string& text) {
  std::optional<GameStateJson> parsed = GameStateJson::Parse(text);
  if (!parsed) {
    log::Error("Dropped a game-state record of room {} that does not parse: {}", roomId, LoggedPrefix(text));
    return;
  }
  GameStateJson& record = *parsed;

  if (record.RewindingPaints && !record.RewindingPaints->empty()) {
    // A reply to "GRPS": its subscribers get it once and are dropped.
    std::shared_ptr<Signal<const PaintMap&>> raised = onLostPaintsFounded;
    raised->Raise(*record.RewindingPaints);
    if (onLostPaintsFounded == raised) onLostPaintsFounded = std::make_shared<Signal<const PaintMap&>>();
    return;
  }
  if (record.VoteV2Sync.PlayerId) {
    // Counts come from the server; the difference wraps rather than overflowing.
    const auto net = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.VoteV2Sync.chainGood) -
                                               static_cast<std::uint32_t>(record.VoteV2Sync.chainBad));
    onLikesChanged.Raise(net);
    return;
  }
  if (record.LowCreditFlag) {
    muteDismissRoomMessageTime = 2;
    DisplayAdCredit();
    return;
  }

  NetworkManager::SyncServerTime(record.CurrentServerTime());
  auto cached = currentJson.find(roomId);
  if (cached == currentJson.end()) {
    currentJson.emplace(roomId, std::move(record));
    messageDirty = true;
  } else if (cached->second.StartServerUTC < record.StartServerUTC) {
    cached->second = std::move(record);
    messageDirty = true;
  } else if (record.Stage == GameState::Rewinding && record.RewindingType == Rewinding::Paint && record.Paint &&
             record.ThisPlayerID && !cachedRewindPaints.contains(*record.ThisPlayerID)) {
    // The same replay step again, carrying a drawing that has no picture yet: only the drawing is kept.
    cachedPaints[*record.ThisPlayerID] = std::move(*record.Paint);
    messageDirty = true;
  } else {
    log::Debug("Dropped a game-state record of room {} that is not newer than the one kept", roomId);
  }
}

void GameStateController::HandleChatLines() {
  {
    std::lock_guard lock(locker2);
    drainedChat_.swap(pendingChat);
  }
  for (const PendingChatLine& line : drainedChat_) {
    if (!chatView) continue;
    if (line.sender.empty())
      chatView->AddSystemMessage(line.text);
    else
      chatView->OnNewMessageArrival(line.sender, line.text);
  }
  drainedChat_.clear();
}

// --- Dialogs ------------------------------------------------------------------------------------------------------

void GameStateController::DisplayAdCredit() {
  if (!errorDialog) return;
  errorDialog->Show(fmt::format("您的活跃分数不足{}，无法进行游戏。<br>请您遵守游戏规则，和谐游戏，该分数会逐渐恢复。",
                                Constants::MinCreditAllowManullyJoin),
                    "看广告恢复", "我知道了", [this](bool yes) {
                      if (!yes || !adManager) return;
                      adManager->ShowCreditAdReward([] {
                        MiniAlertView::Show(2.0f, fmt::format("您恢复了 {} 点活跃积分", TcbData::LastAdvertGrant), false);
                      });
                    });
}

// --- Replay-picture cache -----------------------------------------------------------------------------------------

void GameStateController::ClearRewindPaintCache() {
  log::Info("清理游戏的RT缓存");
  cachedRewindPaints.clear();
  cachedPaints.clear();
  currentRTIndex = 0;
}

// --- Main loop ----------------------------------------------------------------------------------------------------

void GameStateController::SwitchMusic(const GameStateJson& record, bool isInRoom) {
  using MusicType = SoundController::MusicType;
  if (!isInRoom || record.Stage <= GameState::PrepareTick) {
    SoundController::SwitchMusic(MusicType::Lobby);
  } else if (record.Stage <= GameState::Answering) {
    SoundController::SwitchMusic(MusicType::Gaming);
  } else {
    SoundController::SwitchMusic(MusicType::Rewinding);
  }
}

Routine GameStateController::SendGetCurrentStage() {
  NetworkManager* network = NetworkManager::GetInstance();
  if (!network) {
    log::Warning("No network manager: the room's game state cannot be asked for");
    co_return;
  }
  const std::string payload = NetworkCommand::GetCurrentStage::GetV3();
  Routine send = network->SendToServerV3(MsgId::C2S_GameMsg, std::vector<std::uint8_t>(payload.begin(), payload.end()));
  co_await std::move(send);
}

Routine GameStateController::TickLogic() {
  bool isInRoom = false;
  SoundController::SwitchMusic(SoundController::MusicType::Lobby);
  for (;;) {
    co_await WaitForNextFrame();
    if (MainLoopHasWork(isInRoom)) co_await MainLoopPass(isInRoom);
  }
}

bool GameStateController::MainLoopHasWork(bool isInRoom) {
  if (requireCheckRoom) return true;
  std::shared_ptr<RoomRecord> room;
  const bool nowIsInRoom = NetworkManager::TryGetCurrentRoom(room);
  if (!nowIsInRoom) versionRefusedRoom_.clear();
  if (nowIsInRoom != isInRoom) return true;
  if (!nowIsInRoom || room->id == versionRefusedRoom_) return false;
  const std::int32_t version = CurrentVersion(room->id);
  return (version > 0 && version != Constants::gameVersion) || messageDirty;
}

std::int32_t GameStateController::CurrentVersion(const std::string& roomID) const {
  auto it = currentJson.find(roomID);
  return it == currentJson.end() ? 0 : it->second.Version;
}

Routine GameStateController::VersionDialog(std::int32_t version) {
  if (!errorDialog) co_return;
  auto answer = std::make_shared<DialogAnswer>();
  auto onAnswer = [answer](bool yes) {
    answer->answered = true;
    answer->yes = yes;
  };
  if (version > Constants::gameVersion) {
    errorDialog->Show("游戏已经更新，请更新后继续游戏。", "前往更新", "关闭游戏", onAnswer, storePageURL);
  } else {
    errorDialog->Show("游戏房间版本号过老。", "", "退出房间", onAnswer);
  }
  Handle<ErrorDialog> dialog(errorDialog);
  // A dialog replaced by another one loses this answer; its closing ends the wait as well.
  for (;;) {
    ErrorDialog* shown = dialog.Get();
    if (answer->answered || !shown || !shown->gameObject().activeInHierarchy()) break;
    co_await WaitForNextFrame();
  }
  if (version > Constants::gameVersion && answer->answered && !answer->yes) Engine::Current().Quit();
}

Routine GameStateController::EnterRoom(std::string roomId, bool& isInRoom) {
  // Ended by the DisableCircle below, or by the token if the routine stops first.
  OverlayToken busy = circle ? circle->AcquireCircle() : OverlayToken();
  ClearRewindPaintCache();
  // A record kept from an earlier stay would make the server's answer "not newer" and the wait below endless.
  currentJson.erase(roomId);
  messageDirty = false;
  co_await SendGetCurrentStage();
  double asked = Engine::Current().RealtimeSinceStartup();
  for (;;) {
    if (messageDirty) break;
    std::shared_ptr<RoomRecord> room;
    if (!NetworkManager::TryGetCurrentRoom(room) || room->id != roomId) break;
    const double now = Engine::Current().RealtimeSinceStartup();
    if (now - asked >= kStageRequestInterval) {
      log::Warning("No game state for room {} yet; asking again", roomId);
      asked = now;
      co_await SendGetCurrentStage();
      continue;
    }
    co_await WaitForNextFrame();
  }
  if (!messageDirty) {
    // The room went away before its first record: as if it had never been entered.
    log::Info("Left room {} before its game state arrived", roomId);
    isInRoom = false;
    if (circle) circle->DisableCircle();
    co_return;
  }
  // Cleared before the record is taken: one that arrives during the transition is shown right after it.
  messageDirty = false;
  GameStateJson record = GetCurrentState(roomId);
  SwitchMusic(record, true);
  if (transitionManager) {
    Routine transition = transitionManager->TransitionToGame(record);
    co_await std::move(transition);
  }
  Routine clearFlags = NetworkManager::ChangePlayerProperties(UserSharedBooleanMask(0), false, nullptr, nullptr);
  co_await std::move(clearFlags);
  if (circle) circle->DisableCircle();
}

Routine GameStateController::MainLoopPass(bool& isInRoom) {
  std::shared_ptr<RoomRecord> room;
  const bool nowIsInRoom = NetworkManager::TryGetCurrentRoom(room);

  if (requireCheckRoom) {
    requireCheckRoom = false;
    if (nowIsInRoom) {
      OverlayToken busy = circle ? circle->AcquireCircle() : OverlayToken();
      auto presence = std::make_shared<NetworkManager::RoomPresence>(NetworkManager::RoomPresence::NoAnswer);
      Routine ask = NetworkManager::AskStillInRoom([presence](NetworkManager::RoomPresence p) { *presence = p; });
      co_await std::move(ask);
      if (*presence == NetworkManager::RoomPresence::NotIn) {
        // The server holds no seat for the player, so a leave request would go unanswered: the room is torn
        // down here.
        NetworkManager::LeaveRoomV3();
        SimpleAlertView::Show(2.0f, "您被移出了房间", false);
      }
      busy.Release();
    }
  }

  if (!nowIsInRoom) {
    versionRefusedRoom_.clear();
  } else {
    if (room->id == versionRefusedRoom_) co_return; // left once already; waiting for the server to confirm
    const std::int32_t version = CurrentVersion(room->id);
    if (version > 0 && version != Constants::gameVersion) {
      log::Warning("Room {} speaks protocol version {}, this client {}", room->id, version, Constants::gameVersion);
      versionRefusedRoom_ = room->id;
      Routine leave = NetworkManager::LeaveRoom(nullptr, nullptr);
      co_await std::move(leave);
      co_await VersionDialog(version);
      co_return;
    }
  }

  if (nowIsInRoom != isInRoom) {
    isInRoom = nowIsInRoom;
    if (isInRoom) {
      Routine enter = EnterRoom(room->id, isInRoom);
      co_await std::move(enter);
    } else {
      OverlayToken busy = circle ? circle->AcquireCircle() : OverlayToken();
      if (transitionManager) co_await transitionManager->TransitionOutGame();
      SoundController::SwitchMusic(SoundController::MusicType::Lobby);
      ClearRewindPaintCache();
      busy.Release();
    }
  }

  if (isInRoom && messageDirty) {
    messageDirty = false;
    GameStateJson record = GetCurrentState(room->id);
    SwitchMusic(record, isInRoom);
    if (record.Stage == GameState::Final || record.Stage <= GameState::Answering) ClearRewindPaintCache();
    if (!cachedPaints.empty()) {
      // The pump may add drawings while one renders: render what is here now, and drop only what was rendered.
      const std::map<std::string, std::vector<std::string>> snapshot = cachedPaints;
      for (const auto& [playerID, chunks] : snapshot) {
        Routine render = AddRewindPaintCache(playerID, chunks);
        co_await std::move(render);
      }
      for (const auto& [playerID, chunks] : snapshot) {
        auto it = cachedPaints.find(playerID);
        if (it != cachedPaints.end() && it->second == chunks) cachedPaints.erase(it);
      }
    }
    if (transitionManager) {
      Routine show = transitionManager->SwitchGameState(record);
      co_await std::move(show);
    }
    Routine clearFlags = NetworkManager::ChangePlayerProperties(UserSharedBooleanMask(0), true, nullptr, nullptr);
    co_await std::move(clearFlags);
  }
}

} // namespace qb
