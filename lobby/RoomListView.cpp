// The room list's activation, sync loop, paging, periodic refresh and clipboard check, credit gates and the join,
// creation and random-join routines.
#include "lobby/RoomListView.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/routine/Waits.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/FilterRoomView.h"
#include "lobby/RoomListNode.h"
#include "lobby/SearchRoomView.h"
#include "lobby/ShowWordsView.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "room/UserInfo.h"
#include "shell/ConnectionCircle.h"
#include "shell/Constants.h"
#include "shell/ErrorDialog.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace qb {

namespace {

// Runs the lobby through flags and routines. Refreshes, page turns and timers only raise
// shouldSync and needRequest; TrySyncRoomList polls them each frame, fetches into RoomV3::RoomList
// when asked, and redraws the cells from it. Joins, creation and random join are separate routines
// that first pass the credit gate, which may wait on a dialog. The fetching and joining routines
// hold a counted block that shows the busy circle and keeps Update from offering a clipboard
// invitation meanwhile. OnEnable resets the list and starts the loop, and OnDisable gives back the
// blocks and stops the routines.
constexpr const char* kWatchAd = "看广告恢复";
constexpr const char* kGotIt = "我知道了";

// Random join has its own wording because a player below its higher limit may still be allowed to
// join or create a room.
std::string BlockText(GateAction action, int limit) {
  if (action == GateAction::RandomJoin)
    return fmt::format("您的活跃分数不足{}，无法使用随机加入功能。<br>请您遵守游戏规则，和谐游戏，该分数会逐渐恢复。", limit);
  return fmt::format("您的活跃分数不足{}，无法进行游戏。<br>请您遵守游戏规则，和谐游戏，该分数会逐渐恢复。", limit);
}

// The current UTC time in 100-nanosecond ticks since 0001-01-01, as decimal text.
std::string TicksName() {
  constexpr std::int64_t kTicksTo1970 = 621355968000000000;
  const auto since1970 = Engine::Current().UtcNow().time_since_epoch();
  // A tick is 100 nanoseconds, so microseconds are multiplied by 10: one second after 1970 adds
  // 10000000 and gives "621355968010000000".
  return std::to_string(kTicksTo1970 + std::chrono::duration_cast<std::chrono::microseconds>(since1970).count() * 10);
}

} // namespace

double RoomListView::Now() const { return Engine::Current().Time().timeSinceLevelLoad; }

// Blocks are counted because a sync and a join can overlap. With two held, the first release
// leaves isRequiringConnectionBlock true, and only the second clears it. Each call needs its
// matching ReleaseBlock.
void RoomListView::RequireBlock() {
  ++blocks_;
  isRequiringConnectionBlock = true;
  if (ConnectionCircle* circle = connectionCircle.Get()) circle->RequireCircle(*this);
}

void RoomListView::ReleaseBlock() {
  // With nothing held this does nothing, so the count cannot go negative and the circle gets no
  // release from here without a matching require.
  if (blocks_ == 0) return;
  --blocks_;
  isRequiringConnectionBlock = blocks_ > 0;
  if (ConnectionCircle* circle = connectionCircle.Get()) circle->ReleaseCircle(*this);
}

// --- Activation -------------------------------------------------------------------------------------------------------

void RoomListView::OnEnable() {
  RoomV3::RoomList.clear();
  RoomV3::ServerCursor = 0;
  currentPage = 0;
  // Drawn while the list is empty, this hides the cells and disables the paging and random-join
  // buttons until the first fetch has finished.
  SyncUIWithBuffer();
  // Both flags are raised before the loop starts, so its first pass already fetches.
  shouldSync = true;
  needRequest = true;
  StartRoutine(TrySyncRoomList());
  if (NetClient* client = NetClient::Instance)
    connectFailed_ = client->OnConnectFailedEv.Connect([this] { TryToRefreshWhenConnectFailed(); });
  // The event reports whether the app is paused, and the handler wants the opposite, hence the
  // negation.
  focus_ = Engine::Current().onApplicationPause.Connect([this](bool paused) { OnApplicationFocus(!paused); });
  if (FilterRoomView* filter = filterRoomView.Get()) filter->SetCallBack([this](int offset) { TryToRefresh(offset); });
}

// The blocks are drained here because a routine stopped while it waits never reaches its own
// ReleaseBlock, which would leave the busy circle showing.
void RoomListView::OnDisable() {
  while (blocks_ > 0) ReleaseBlock();
  isRequiringConnectionBlock = false;
  connectFailed_ = {};
  focus_ = {};
  StopAllRoutines();
}

void RoomListView::OnApplicationFocus(bool focus) {
  // The clipboard is not read here; Update does that on its next run and clears the flag.
  if (focus) shouldCheckAutoJoin = true;
}

// --- Sync loop and redraw -------------------------------------------------------------------------------------------

Routine RoomListView::TrySyncRoomList() {
  // The loop has no exit of its own; StopAllRoutines in OnDisable ends it.
  for (;;) {
    if (shouldSync) {
      shouldSync = false;
      if (requirePlayerSync) requirePlayerSync();
      RequireBlock();
      if (needRequest) {
        // The callback stores the cursor for the next batch, so a later fetch continues from there
        // unless TryToRefresh(0) has set it back to 0.
        Routine fetch = NetworkManager::GetAllRoomsV3(RoomV3::ServerCursor, RoomV3::RoomList,
                                                      [](std::int32_t next) { RoomV3::ServerCursor = next; });
        // Awaiting a named local keeps the call's temporaries, such as the callback, out of the
        // co_await expression; see the note on GCC 12 in Ask. The other awaits here follow the
        // same pattern.
        co_await std::move(fetch);
        needRequest = false;
      }
      ReleaseBlock();
      SyncUIWithBuffer();
      shouldSync = false;
      // Each finished sync leads to a clipboard check, so an invitation is noticed without the app
      // having to leave the foreground.
      shouldCheckAutoJoin = true;
      lastRefreshTime = Now();
    }
    // This wait stands outside the condition, so every pass yields; without it an idle loop would
    // never return control to the engine.
    co_await WaitForNextFrame{};
  }
}

void RoomListView::SyncUIWithBuffer() {
  const std::vector<RoomCellInfo>& rooms = RoomV3::RoomList;
  for (int i = 0; i < PageRoomCount; ++i) {
    RoomListNode* node = roomListNodes[static_cast<std::size_t>(i)];
    if (!node) continue;
    // Cell 3 on page 2 shows room 3 + 2 × 6 = 15. If only 14 rooms are held, the cell has no room
    // and is hidden below.
    const std::size_t index = static_cast<std::size_t>(i + currentPage * PageRoomCount);
    ui::CanvasGroup* group = node->canvasGroup.Get();
    if (index < rooms.size()) {
      if (group) {
        group->alpha = 1;
        group->interactable = true;
        group->blocksRaycasts = true;
      }
      ShowWordsView* words = showWordsView.Get();
      // The popup pointer is taken at redraw time; when there is no popup, pressing the cell's
      // "more" button does nothing.
      node->SyncRoomInfoV3(rooms[index], [words](const std::string& w) {
        if (words) words->Open(w);
      });
    } else if (group) {
      // The cell is made transparent and deaf to input rather than deactivated, so the next redraw
      // only has to restore these three values.
      group->alpha = 0;
      group->interactable = false;
      group->blocksRaycasts = false;
    }
  }
  const int pages = PageCount(rooms.size());
  const bool any = !rooms.empty();
  if (ui::Button* b = randomJoinButton.Get()) b->interactable = any;
  if (ui::Button* b = prevButton.Get()) b->interactable = any && currentPage > 0;
  if (ui::Button* b = nextButton.Get()) b->interactable = any && currentPage < pages - 1;
  // PageCount returns at least 1, which keeps the clamp's range valid and shows page 1 for an
  // empty list.
  if (ui::Label* label = pageCounterText.Get()) label->SetText(fmt::format("第 {} 页", std::clamp(currentPage + 1, 1, pages)));
}

// Fetches nothing itself but raises flags for TrySyncRoomList. An offset of 0 starts over from the
// first batch, a negative one goes back without a fetch and stops at page 0, and a positive one
// goes forward and may ask for the next batch.
void RoomListView::TryToRefresh(int offset) {
  lastRefreshTime = Now();
  shouldSync = true;
  if (offset == 0) {
    currentPage = 0;
    RoomV3::ServerCursor = 0;
    RoomV3::RoomList.clear();
    needRequest = true;
  } else if (offset < 0) {
    currentPage = std::max(currentPage + offset, 0);
  } else {
    currentPage += offset;
    if (NeedFetchOnNext(currentPage, RoomV3::RoomList.size())) needRequest = true;
  }
}

// --- Per frame ------------------------------------------------------------------------------------------------------

void RoomListView::Update() {
  if (shouldCheckAutoJoin) {
    lastRefreshTime = Now();
    // The flag is used up even if the check below is skipped because the player has a room or a
    // block is held; the next sync or return to the foreground raises it again.
    shouldCheckAutoJoin = false;
    std::shared_ptr<RoomRecord> room;
    if (!NetworkManager::TryGetCurrentRoom(room) && !isRequiringConnectionBlock) {
      AppPlatform& platform = Engine::Current().Platform();
      const std::string text = platform.GetClipboardText();
      if (!text.empty()) {
        // Without this, the check after the next sync would find the same invitation and ask about
        // it again.
        platform.SetClipboardText("");
        if (std::optional<std::string> roomID = ParseInvitation(text)) {
          if (SearchRoomView* search = searchRoomView.Get()) search->cacheRoomID = *roomID;
          StartRoutine(TryJoinCopyRoomProcess(*roomID));
        }
      }
    }
  }
  // A refresh, a finished sync and a clipboard check also restart this timer, so the interval
  // counts from the latest of them. Only shouldSync is raised, so the pass redraws the rooms
  // already held unless needRequest is set too.
  if (Now() - lastRefreshTime >= autoRefreshTime) {
    lastRefreshTime = Now();
    shouldSync = true;
  }
}

// --- Buttons --------------------------------------------------------------------------------------------------------

void RoomListView::QuitToStartMenu() {
  if (transitionManager) transitionManager->TransitionFromRoomListToStartMenu();
}

void RoomListView::TryCreateRoom() { StartRoutine(TryCreateRoomProcess()); }
void RoomListView::TryRandomStartGame() { StartRoutine(TryRandomJoinGameProcess()); }

// The strings are taken by value and moved into the routine, which keeps running after this call
// has returned.
void RoomListView::TryJoinRoom(std::string roomID, std::string host, int port) {
  StartRoutine(TryJoinRoomProcess(std::move(roomID), std::move(host), port));
}

void RoomListView::OnSearchButtonClicked() {
  SearchRoomView* search = searchRoomView.Get();
  // A press while the dialog is already open is ignored, so its fade does not start twice.
  if (!search || search->gameObject().activeSelf()) return;
  if (std::optional<std::string> roomID = ParseInvitation(Engine::Current().Platform().GetClipboardText()))
    search->cacheRoomID = *roomID;
  StartRoutine(search->FadeIn(0, FadeableView::kWindowFadeDuration, false));
}

void RoomListView::OnFilterBtClicked() {
  FilterRoomView* filter = filterRoomView.Get();
  if (!filter || filter->gameObject().activeSelf()) return;
  StartRoutine(filter->FadeIn(0, FadeableView::kWindowFadeDuration, false));
}

void RoomListView::DisableShowWords() {
  if (ShowWordsView* words = showWordsView.Get()) words->gameObject().SetActive(false);
}

void RoomListView::DisplayAdCredit() {
  MiniAlertView::Show(2.0f, fmt::format("您恢复了 {} 点活跃积分", TcbData::LastAdvertGrant), false);
}

// --- Gates ----------------------------------------------------------------------------------------------------------

Task<bool> RoomListView::Ask(std::string text, std::string yes, std::string no, bool offerToday) {
  // With no dialog the question counts as answered "no", so callers do not wait for an answer that
  // cannot come.
  ErrorDialog* dialog = errorDialog.Get();
  if (!dialog) {
    log::Error("RoomListView: no dialog to ask \"{}\"", text);
    co_return false;
  }
  // Empty until a button is pressed. The dialog's callback shares ownership, so a press that comes
  // after this routine was stopped still writes to live memory.
  auto answer = std::make_shared<std::optional<bool>>();
  dialog->Show(text, yes, no, [answer](bool isYes) { *answer = isYes; });
  dialog->SetTarget(this);
  if (offerToday) dialog->DisplayDoNotShowAgainToday(Constants::CreditInformUserKey);
  // The wait holds a plain pointer: GCC 12 destroys a co_await operand's temporaries twice, which a captured
  // shared pointer would not survive.
  const std::optional<bool>* given = answer.get();
  co_await WaitUntil([given] { return given->has_value(); });
  // The wait ends only once a value is present, so the inner dereference is valid.
  co_return **answer;
}

// A pass goes straight on. For an offer, "no" still lets the action proceed; for a block it does
// not. Choosing the advert returns false in both cases, so the player has to start the action
// again afterwards.
Task<bool> RoomListView::PassCreditGate(GateAction action) {
  const GateVerdict verdict = CreditGate(action, TcbData::myPlayerData.Credit);
  if (verdict.kind == GateVerdict::Kind::Pass) co_return true;
  const bool offer = verdict.kind == GateVerdict::Kind::Offer;
  // Only the offer can be silenced for the day; a block is shown on every attempt.
  if (offer && !ErrorDialog::ShouldShowAgain(Constants::CreditInformUserKey)) co_return true;
  Task<bool> ask = Ask(offer ? kOfferText : BlockText(action, verdict.limit), kWatchAd, kGotIt, offer);
  if (co_await std::move(ask)) {
    if (showCreditAdReward) {
      showCreditAdReward([this] { DisplayAdCredit(); });
    } else {
      log::Warning("RoomListView: no credit advert can play");
      SimpleAlertView::Show(2.0f, "广告暂时无法播放", false);
    }
    co_return false;
  }
  // Reached when the advert was declined: true for an offer, false for a block.
  co_return offer;
}

// --- Routines -------------------------------------------------------------------------------------------------------

Routine RoomListView::TryJoinCopyRoomProcess(std::string roomID) {
  const GateVerdict verdict = CreditGate(GateAction::Join, TcbData::myPlayerData.Credit);
  // A blocked player gets the credit message at once instead of first being asked about a room
  // they cannot join. An offer is left to TryJoinRoomProcess, which runs the gate itself.
  if (verdict.kind == GateVerdict::Kind::Block) {
    Task<bool> gate = PassCreditGate(GateAction::Join);
    // The answer is not needed, since a blocked gate ends in false whichever button is pressed.
    co_await std::move(gate);
    co_return;
  }
  Task<bool> ask = Ask("是否加入来自分享的房间？", "加入", "不要", false);
  if (!co_await std::move(ask)) co_return;
  Routine join = TryJoinRoomProcess(std::move(roomID), "", 0);
  co_await std::move(join);
}

Routine RoomListView::TryJoinRoomProcess(std::string roomID, std::string host, int port) {
  Task<bool> gate = PassCreditGate(GateAction::Join);
  if (!co_await std::move(gate)) co_return;
  // Taken after the gate, so the busy circle is not up while the credit dialog waits for an
  // answer.
  RequireBlock();
  if (SearchRoomView* search = searchRoomView.Get(); search && search->gameObject().activeSelf()) {
    Routine hide = search->FadeOut(0, FadeableView::kWindowFadeDuration, false);
    co_await std::move(hide);
  }
  UserInfo::SetZELTInfo();
  // JoinRoom receives a pointer to this local, which lives in the routine's frame and so stays
  // valid across the await.
  const UserProperties profile = NetworkManager::GetCurrentUserPropertyForGaming();
  auto done = std::make_shared<bool>(false);
  Routine join = NetworkManager::JoinRoom(UserInfo::userCustomName, &profile, UserSharedBooleanMask(0), roomID,
                                          errorDialog.Get(), [done] { *done = true; }, host, port);
  co_await std::move(join);
  ReleaseBlock();
  // If the success callback did not run, the player is still in the lobby, so a redraw is
  // requested.
  if (!*done) {
    lastRefreshTime = Now();
    shouldSync = true;
  }
}

Routine RoomListView::TryCreateRoomProcess() {
  Task<bool> gate = PassCreditGate(GateAction::Create);
  if (!co_await std::move(gate)) co_return;
  // The creation settings: a public room of 8 with the default game settings, as the settings form returns them.
  struct Form {
    bool done = false, confirm = true, isPublic = true;
    int capacity = Constants::DefaultNewRoomCapacity;
    DrawGameRoomCustomProperties settings = DrawGameRoomCustomProperties::GetDefault();
  };
  // Shared with the form's callback, which may run many frames later. Without a settings view, the
  // defaults stand and confirm is already true.
  auto form = std::make_shared<Form>();
  if (RoomSettingsView* panel = roomSettingsView.Get()) {
    if (transitionManager) transitionManager->OpenRoomSettings();
    panel->SyncSettings(false, true, form->isPublic, form->capacity, form->settings,
                        [form](bool confirm, bool isPublic, int capacity, DrawGameRoomCustomProperties settings) {
                          *form = {true, confirm, isPublic, capacity, std::move(settings)};
                        });
    while (!form->done) co_await WaitForNextFrame{};
    // Cancelling ends the routine before the busy circle is acquired, so there is nothing to
    // release.
    if (!form->confirm) co_return;
  }
  const bool isPublic = form->isPublic;
  const int capacity = form->capacity;
  const DrawGameRoomCustomProperties settings = form->settings;
  UserInfo::SetZELTInfo();
  ConnectionCircle* circle = connectionCircle.Get();
  // A token is used here instead of RequireBlock, so blocks_ is unchanged and CreateRoom can
  // release the circle through the pointer it is given. Without a circle the token is empty.
  OverlayToken busy = circle ? circle->AcquireCircle() : OverlayToken();
  const UserProperties profile = NetworkManager::GetCurrentUserPropertyForGaming();
  // CreateRoom releases the circle itself before it shows a failure; on success this routine releases it.
  auto created = std::make_shared<bool>(false);
  // The capacity is clamped to 4 to 12, so 3 becomes 4 and 20 becomes 12.
  Routine create = NetworkManager::CreateRoom(
      UserInfo::userCustomName, &profile, UserSharedBooleanMask(0), TicksName(),
      isPublic ? Constants::PublicGameMode : Constants::PrivateGameMode,
      static_cast<std::uint32_t>(std::clamp(capacity, 4, 12)), !isPublic, settings, errorDialog.Get(),
      [created] { *created = true; }, &busy);
  co_await std::move(create);
  if (*created) busy.Release();
}

Routine RoomListView::TryRandomJoinGameProcess() {
  // Nothing is attempted with an empty list; SyncUIWithBuffer disables the button in that case as
  // well.
  if (RoomV3::RoomList.empty()) co_return;
  Task<bool> gate = PassCreditGate(GateAction::RandomJoin);
  if (!co_await std::move(gate)) co_return;
  RequireBlock();
  UserInfo::SetZELTInfo();
  // Stays empty if the call throws, so an error and a refusal both fall through to creating a new
  // public room.
  std::optional<RandomJoinResponse> reply;
  try {
    Task<RandomJoinResponse> call = TcbUtil::RandomJoinRoom();
    reply = co_await std::move(call);
  } catch (const std::exception& e) {
    log::Error(" IsFaulted:{}   Exception:{}", true, e.what());
  }
  if (reply && reply->suc) {
    // The current room is left and reconnecting stopped before the new connection is opened.
    NetworkManager::LeaveRoomV3();
    if (NetClient* client = NetClient::Instance) {
      client->StopReconnect();
      (void)client->Connect2RoomServer(reply->ip, reply->port);
    }
    ReleaseBlock();
    co_return;
  }
  DrawGameRoomCustomProperties settings = DrawGameRoomCustomProperties::GetDefault();
  // One of the player's chosen dictionaries is picked at random; with none chosen, the default
  // settings keep their own.
  if (!UserInfo::dictionarySelection.empty()) {
    const int pick = Random::Shared().Range(0, static_cast<int>(UserInfo::dictionarySelection.size()));
    settings.dictName = UserInfo::dictionarySelection[static_cast<std::size_t>(pick)];
  }
  const UserProperties profile = NetworkManager::GetCurrentUserPropertyForGaming();
  // No token is passed because the block taken above already shows the circle, and it is released
  // once the creation has ended, whatever its outcome.
  Routine create = NetworkManager::CreateRoom(UserInfo::userCustomName, &profile, UserSharedBooleanMask(0),
                                              TicksName(), Constants::PublicGameMode,
                                              static_cast<std::uint32_t>(Constants::DefaultNewRoomCapacity), false,
                                              settings, errorDialog.Get(), nullptr, nullptr);
  co_await std::move(create);
  ReleaseBlock();
}

} // namespace qb
