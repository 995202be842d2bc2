// The waiting room's activation, redraws, buttons and their routines, and the start countdown.
#include "lobby/ReadyListView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Waits.h"
#include "engine/ui/Theme.h"
#include "game/GameStateJson.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/ReadyListNode.h"
#include "lobby/ReadyListUserDetailPreview.h"
#include "lobby/TimingClock.h"
#include "platform/analytics/Analytics.h"
#include "platform/share/ShareSheet.h"
#include "room/C2SMessages.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "room/NetworkManager.h"
#include "room/UserSharedBooleanMask.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"
#include "shell/UtilExtensions.h"

#include <cmath>
#include <memory>

namespace qb {

namespace {

constexpr Color kReadyTextOff{186.0f / 255, 186.0f / 255, 186.0f / 255, 1};
constexpr Color kKickTextOn{1, 67.0f / 255, 101.0f / 255, 1};
constexpr Color kKickTextOff{136.0f / 255, 136.0f / 255, 136.0f / 255, 1};

bool MyReadyFlag() {
  std::shared_ptr<RoomPlayerRecord> me;
  return NetworkManager::TryGetMyPlayerInfo(me) && UtilExtensions::IsReady(*me);
}

DrawGameRoomCustomProperties SettingsOf(const RoomRecord& room) {
  return DrawGameRoomCustomProperties::FromText(room.customProperties);
}

} // namespace

// --- Activation -------------------------------------------------------------------------------------------------------

void ReadyListView::OnEnable() {
  // Selection, kick mode and any pending redraw from an earlier activation are dropped before the
  // handlers are connected. The handlers only schedule; the first drawing is done directly below,
  // so the view does not open with old contents.
  ClearSeatSelection();
  isInKickMode = false;
  refresh.Clear();
  events_.clear();
  auto now = [this] { refresh.RoomChanged(); };
  events_.push_back(NetworkManager::onPlayerCustomStatusChanged.Connect(
      [this](const PlayerCustomStatusEvent&) { refresh.StatusChanged(); }));
  events_.push_back(NetworkManager::onRoomPropertyChanged.Connect([now](const ChangeRoomEvent&) { now(); }));
  events_.push_back(NetworkManager::onJoinRoom.Connect([now](const JoinRoomEvent&) { now(); }));
  events_.push_back(NetworkManager::onLeaveRoom.Connect([now](const LeaveRoomEvent&) { now(); }));
  events_.push_back(NetworkManager::onDismissRoom.Connect([now](const DismissRoomEvent&) { now(); }));
  events_.push_back(NetworkManager::onPlayerBeenKickedOut.Connect([this](const RemovePlayerEvent& e) {
    refresh.RoomChanged();
    if (NetworkManager::IsMe(e.removePlayerId)) SimpleAlertView::Show(2.0f, "您被移出了房间", true);
  }));
  events_.push_back(
      NetworkManager::onPlayerNetworkStatusChanged.Connect([now](const PlayerNetworkStateEvent&) { now(); }));
  std::shared_ptr<RoomRecord> room;
  if (NetworkManager::TryGetCurrentRoom(room)) SyncWithRoomInfo(*room);
  // Set on entry so that Update announces ownership only when it changes while the view is open,
  // not to a player who comes in as the owner.
  lastAmIOwner = NetworkManager::AmIOwner();
  SetGlow(!IsReady());
}

// The countdown banner is not a child of this view and is not deactivated with it, so the
// countdown is ended here.
void ReadyListView::OnDisable() {
  InterruptCountdown();
  events_.clear();
  StopAllRoutines();
}

void ReadyListView::Update() {
  std::shared_ptr<RoomRecord> room;
  // Step stands first so that the schedule advances every frame, by unscaled time; the room is
  // looked up only when a redraw is due.
  if (refresh.Step(Engine::Current().Time().unscaledDeltaTime) && NetworkManager::TryGetCurrentRoom(room)) {
    const bool owner = NetworkManager::AmIOwner();
    if (owner != lastAmIOwner) {
      lastAmIOwner = owner;
      if (owner) SimpleAlertView::Show(2.0f, "您成为了房主！", false, false);
    }
    // The schedule is cleared only once a room was found. The flag set after the redraw is handled
    // further down in this same frame, so the card follows the new seats at once.
    refresh.Clear();
    SyncWithRoomInfo(*room);
    viewUserDetailChanged = true;
  }
  if (ui::Image* glow = readyButtonShadow.Get()) {
    const double t = Engine::Current().Time().timeSinceLevelLoad;
    // Alpha swings between 0 and 1 once every 2π / 2.5, about 2.5 seconds, starting from 0.5 at
    // time 0.
    glow->color.a = static_cast<float>(std::sin(2.5 * t) * 0.5 + 0.5);
  }
  if (viewUserDetailChanged) {
    viewUserDetailChanged = false;
    OnViewUserDetailButtonClicked();
  }
}

// --- Redraw -----------------------------------------------------------------------------------------------------------

void ReadyListView::SyncWithRoomInfo(const RoomRecord& room) {
  const DrawGameRoomCustomProperties settings = SettingsOf(room);
  if (ui::Label* label = roomIDText.Get()) label->SetText("<size=28>房间号</size><br>" + room.id);
  if (ui::Label* label = dictionaryText.Get()) label->SetText(DictionaryDisplayText(settings.dictName));
  if (ui::Label* label = timeText.Get()) label->SetText(std::to_string(settings.paintTime));

  const int players = static_cast<int>(room.playerList.size());
  // Seats up to the capacity are open, but never fewer than the players present. With capacity 8
  // and 3 players, seats 0 to 2 are filled, 3 to 7 open and 8 to 11 hidden; with capacity lowered
  // to 4 and 6 players, all 6 still show. The limit is applied in 64 bits, before the cast to int.
  const int seats = std::max<int>(players, static_cast<int>(std::min<std::uint64_t>(room.maxPlayers, kSeatCount)));
  for (int i = 0; i < kSeatCount; ++i) {
    ReadyListNode* node = headNodes[static_cast<std::size_t>(i)];
    if (!node) continue;
    if (i < players) {
      const RoomPlayerRecord* player = room.playerList[static_cast<std::size_t>(i)].get();
      if (!player) {
        node->SyncWithPlayerInfo(nullptr, false, false, isInKickMode);
        continue;
      }
      node->SyncWithPlayerInfo(player, player->id == room.owner, NetworkManager::IsMe(*player), isInKickMode);
    } else if (i < seats) {
      node->SyncWithPlayerInfo(nullptr, false, false, isInKickMode);
    } else {
      node->SyncAsDisabled();
    }
  }

  // Taken from the room record and not from the click, so the button changes only when a redraw
  // finds the new state there.
  readyShown_ = MyReadyFlag();
  if (ui::Image* image = readyButtonImage.Get()) image->color = readyShown_ ? ui::theme::kSuccess : ui::theme::kPrimary;
  if (ui::Label* label = readyButtonText.Get()) {
    label->SetText(readyShown_ ? "已准备" : "请准备");
    label->color = readyShown_ ? Color::White() : kReadyTextOff;
  }
  SetGlow(!readyShown_);
  if (ui::Label* label = kickButtonText.Get()) {
    label->SetText("请出房间");
    label->color = isInKickMode ? kKickTextOn : kKickTextOff;
  }
  if (ui::Image* image = kickButtonImage.Get()) image->color = isInKickMode ? ui::theme::kSurfaceSunken : ui::theme::kSurface;
}

void ReadyListView::SetGlow(bool on) {
  if (ui::Image* glow = readyButtonShadow.Get()) glow->gameObject().SetActive(on);
}

// --- Buttons ------------------------------------------------------------------------------------------------------------

void ReadyListView::OnReadyButtonClicked() { StartRoutine(TryReadyRoom()); }

void ReadyListView::OnBackButtonClicked() { StartRoutine(TryLeaveRoom()); }

void ReadyListView::OnKickButtonClicked() {
  if (!NetworkManager::AmIOwner()) {
    SimpleAlertView::Show(2.0f, "只有房主才能踢人", false);
    return;
  }
  isInKickMode = !isInKickMode;
  refresh.KickModeChanged();
}

void ReadyListView::OnKickHeadClicked(const std::string& kickID) {
  // Asked again for each kick, since ownership can pass to someone else while kick mode is on.
  if (!NetworkManager::AmIOwner()) {
    SimpleAlertView::Show(2.0f, "只有房主才能踢人", false);
    return;
  }
  StartRoutine(TryKickPlayerOutOfRoom(kickID));
}

void ReadyListView::ToggleSeat(ReadyListNode& seat) {
  // The new state is read before any seat is changed, and the others go off first, so two seats
  // are never on together. With seat 2 on, a click on 5 leaves only 5 on; another click on 5
  // leaves none.
  const bool on = !seat.isOn;
  for (ReadyListNode* node : headNodes)
    if (node && node != &seat && node->isOn) node->OnToggleValueChanged(false);
  seat.OnToggleValueChanged(on);
}

void ReadyListView::ClearSeatSelection() {
  for (ReadyListNode* node : headNodes)
    if (node && node->isOn) node->OnToggleValueChanged(false);
}

void ReadyListView::OnViewUserDetailButtonClicked() {
  // The first selected seat that can be shown decides. In kick mode no seat qualifies, so an open
  // card falls through to the close at the end.
  for (int i = 0; i < kSeatCount; ++i) {
    ReadyListNode* seat = headNodes[static_cast<std::size_t>(i)];
    if (!seat || !seat->isOn || isInKickMode || !seat->gameObject().activeInHierarchy() || seat->playerID.empty())
      continue;
    // A player who has left keeps the card as it is until the seat is redrawn.
    std::shared_ptr<RoomPlayerRecord> player;
    if (!NetworkManager::TryFindPlayerInfo(seat->playerID, player)) return;
    // The place depends on the seat's index alone, so headNodes must keep the order in which the
    // seats were laid out.
    const CardPlacement at = CardPlacementFor(i);
    if (detail) detail->SetData(*player, at.x, at.pointerY, at.pointerLeft);
    return;
  }
  if (detail && !detail->CurrentTrackingPlayerRoomID().empty()) detail->OnCloseButtonClicked();
}

// The routine takes the id by value, because the card passes a reference to its own field and
// clears it right after this call.
void ReadyListView::AddFriend(const std::string& id) { StartRoutine(TryAddUserAsFriend(id)); }

void ReadyListView::OnSettingsButtonClicked() { StartRoutine(TryChangeRoomSettingsProperty()); }

void ReadyListView::OnCopyClicked() {
  std::shared_ptr<RoomRecord> room;
  if (!NetworkManager::TryGetCurrentRoom(room)) return;
  const std::string text = InvitationText(room->id, storePageURL);
  // Copied before the share sheet opens, so the text can be pasted whatever the sheet reports; the
  // hint appears for every result but a completed share.
  Engine::Current().Platform().SetClipboardText(text);
  share::ShareRequest request{"Quibbo", text, storePageURL, {"com.tencent.mobileqq", "com.tencent.mm"}};
  share::Current().Share(request, [](const std::string& result) {
    if (result != share::kShared) SimpleAlertView::Show(2.0f, "您也可以直接粘贴分享文本！", false, false);
  });
}

// --- Routines -------------------------------------------------------------------------------------------------------

Routine ReadyListView::TryReadyRoom() {
  // Flips the ready flag in a mask built from my status and sends the result twice: as a player
  // property, then as a C2S_Ready message with the same value. The second waits for the first.
  ConnectionCircle* busy = circle.Get();
  if (busy) busy->RequireCircle(*this);
  std::shared_ptr<RoomPlayerRecord> me;
  if (!NetworkManager::TryGetMyPlayerInfo(me)) {
    if (busy) busy->ReleaseCircle(*this);
    co_return;
  }
  UserSharedBooleanMask flags(me->customPlayerStatus);
  const bool ready = !flags[UserSharedBooleanType::IsReady];
  flags.Set(UserSharedBooleanType::IsReady, ready);
  co_await NetworkManager::ChangePlayerProperties(flags, true, nullptr, nullptr);
  auto message = std::make_shared<C2SPlayerReady>();
  message->IsReady = ready;
  if (NetworkManager* manager = NetworkManager::GetInstance())
    co_await manager->SendToServerV3(MsgId::C2S_Ready, message);
  // The handle is read again because the circle may be gone after the waits.
  if (ConnectionCircle* still = circle.Get()) still->ReleaseCircle(*this);
}

Routine ReadyListView::TryLeaveRoom() {
  if (ConnectionCircle* busy = circle.Get()) busy->RequireCircle(*this);
  // The invitation to this room must not be offered again by the room list.
  Engine::Current().Platform().SetClipboardText("");
  co_await NetworkManager::LeaveRoom(errorDialog.Get(), nullptr);
  if (ConnectionCircle* busy = circle.Get()) busy->ReleaseCircle(*this);
}

Routine ReadyListView::TryKickPlayerOutOfRoom(std::string playerID) {
  co_await NetworkManager::KickOutRoom(std::move(playerID), errorDialog.Get(), nullptr);
}

Routine ReadyListView::TryChangeRoomSettingsProperty() {
  // Only the owner gets as far as the form. It is opened, then the routine waits frame by frame
  // for its answer and sends the change only if it was confirmed.
  std::shared_ptr<RoomRecord> room;
  if (!NetworkManager::TryGetCurrentRoom(room)) co_return;
  if (!NetworkManager::AmIOwner()) {
    if (ErrorDialog* dialog = errorDialog.Get()) dialog->Show("您没有更改房间设置的权限。", "确认", "", nullptr);
    co_return;
  }
  if (transitionManager) transitionManager->OpenRoomSettings();
  if (!settingsForm) co_return;
  struct Result {
    bool done = false, confirm = false, isPublic = true;
    DrawGameRoomCustomProperties settings;
  };
  // Shared with the callback, because the routine can be stopped while the form is still open; a
  // late answer then still has a valid place to write to.
  auto result = std::make_shared<Result>();
  settingsForm(!room->isPrivate, static_cast<int>(room->maxPlayers), SettingsOf(*room),
               [result](bool confirm, bool isPublic, int, DrawGameRoomCustomProperties settings) {
                 *result = {true, confirm, isPublic, std::move(settings)};
               });
  while (!result->done) co_await WaitForNextFrame{};
  if (!result->confirm) co_return;
  if (ConnectionCircle* busy = circle.Get()) busy->RequireCircle(*this);
  co_await NetworkManager::ChangeRoomProperties(room->name, std::nullopt, std::nullopt, !result->isPublic,
                                                result->settings, false, errorDialog.Get(), nullptr);
  if (ConnectionCircle* busy = circle.Get()) busy->ReleaseCircle(*this);
}

Routine ReadyListView::TryAddUserAsFriend(std::string userID) {
  if (NetworkManager::IsMe(userID)) {
    SimpleAlertView::Show(2.0f, "不能添加自己为好友。", false);
    co_return;
  }
  std::string storeID;
  if (!NetworkManager::TryGetPlayerZeltID(userID, storeID)) co_return;
  // The profile's store id is the player's own word; the request goes only to the store id the server seated.
  if (storeID != userID) {
    log::Warning("ReadyListView: the profile of {} names another store id; no friend request sent",
                 log::Escaped(userID));
    co_return;
  }
  if (NetworkManager::HasFriend(storeID)) {
    SimpleAlertView::Show(2.0f, "对方已经是您的好友。", false);
    co_return;
  }
  if (ConnectionCircle* busy = circle.Get()) busy->RequireCircle(*this);
  co_await NetworkManager::SendFriendRequest(storeID, errorDialog.Get(), [](bool sent) {
    if (sent) MiniAlertView::Show(1.5f, "已发送好友请求", false);
  });
  if (ConnectionCircle* busy = circle.Get()) busy->ReleaseCircle(*this);
}

// --- Game state -------------------------------------------------------------------------------------------------------

Routine ReadyListView::OnMyStateChanged(const GameStateJson& state) {
  // Any stage other than PrepareTick ends a countdown that is running. In both cases the card is
  // deactivated at once, without the fade, and its OnDisable clears the tracked id.
  if (state.Stage == GameState::PrepareTick) {
    if (closeSettingsForm) closeSettingsForm();
    if (TimingClock* clock = timingClock.Get())
      clock->Show(kCountdownUsage, "准备开始游戏", state.StartUTC(), state.TotalTickTime);
    RecordGameStart();
  } else {
    InterruptCountdown();
  }
  if (detail) detail->gameObject().SetActive(false);
  co_return;
}

void ReadyListView::InterruptCountdown() {
  TimingClock* clock = timingClock.Get();
  // The clock can be showing something for another usage, which must not be cut off. Our own
  // countdown is ended by replacing it with one of length 0 that starts at the current server
  // time.
  if (!clock || clock->timingUsage != kCountdownUsage) return;
  clock->Show(kCountdownUsage, "准备开始游戏", NetworkManager::GetCurrentServerUTC(), 0);
}

void ReadyListView::RecordGameStart() {
  std::shared_ptr<RoomRecord> room;
  // Only the owner records the event, so a game with 8 players gives one event and not 8.
  if (!NetworkManager::AmIOwner() || !NetworkManager::TryGetCurrentRoom(room)) return;
  // A failure is logged and goes no further, so OnMyStateChanged still reaches the line that hides
  // the card.
  try {
    const DrawGameRoomCustomProperties settings = SettingsOf(*room);
    analytics::Current().RecordEvent("1", {{"dict", settings.dictName},
                                           {"time", std::to_string(settings.paintTime)},
                                           {"player", std::to_string(room->playerList.size())}});
  } catch (const std::exception& e) {
    log::Warning("analytics: the game-start event was not recorded: {}", e.what());
  }
}

} // namespace qb
