// The start-up sequence: the start menu without its entries and with a status line, the boot notice, the consent,
// the store's update check and sign-in, the sign-in chain with the ban check beside it, the network manager, the
// rejoin offer, the start-up notice, then the entries and the main loop. Beside it run the word-list fetch and the
// two friend loops. Every wait for a peer is bounded; the waits for the player are not.
#include "game/GameStateController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/store/SettingsStore.h"
#include "game/BanStateChecker.h"
#include "game/StoreSdkListeners.h"
#include "online/DeviceIdentifier.h"
#include "online/TcbData.h"
#include "online/TcbUtil.h"
#include "online/ZeltRunner.h"
#include "platform/analytics/Analytics.h"
#include "platform/store_sdk/StoreSdk.h"
#include "room/NetClient.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "shell/BroadcastWindow.h"
#include "shell/Constants.h"
#include "shell/ErrorDialog.h"
#include "shell/FirstPrivacyWindow.h"
#include "shell/LogoSceneController.h"
#include "shell/SoundController.h"

#include <charconv>
#include <memory>

namespace qb {

namespace {

// Registered with the store and the poller for the life of the program.
DrawGameAuxInitListener auxListener;

// The room the rejoin record names, as GetMyPreviousRoom reports it.
struct PreviousRoom {
  std::shared_ptr<RoomRecord> room;
  std::string ip;
  std::int32_t port = 0;
};

// Whether the player is in a room now.
bool InRoom() {
  std::shared_ptr<RoomRecord> room;
  return NetworkManager::TryGetCurrentRoom(room);
}

} // namespace

void DrawGameAuxInitListener::OnInitFailure(std::int32_t code, const std::string& message) {
  answered = true;
  if (code == 1001 || code == 1002) {
    initOK = true;
  } else if (code == 2001) {
    shouldQuitGame = true;
  } else {
    log::Error("store update check failed ({}): {}", code, message);
  }
}

Routine GameStateController::StartUp() {
  SoundController::StopMusic();
  // A scene without a key (tests, the scripted players) records nothing to start.
  if (!analyticsAppKey.empty()) analytics::Start(analyticsAppKey, analyticsChannel);
  // The word lists, the friends and the presence card come in beside the start-up.
  if (signIn) StartRoutine(FetchDictionary());
  StartRoutine(FriendSyncLoop());
  syncAvatarDirty = true;
  StartRoutine(PresenceCardLoop());
  gameReady = false;
  for (const Handle<GameObject>& entry : startMenuButtons)
    if (GameObject* button = entry.Get()) button->SetActive(false);
  if (GameObject* root = launchingTextRoot.Get()) root->SetActive(true);

  // Routines are made before they are awaited: GCC 12 destroys class temporaries of a co_await expression twice.
  Routine overlay = WaitForOverlay();
  co_await std::move(overlay);
  SoundController::SwitchMusic(SoundController::MusicType::Lobby);
  checkBanOK = true;
  if (signIn) {
    TcbUtil::Init();
    Routine consent = PrivacyConsent();
    co_await std::move(consent);
    Routine update = UpdateCheck();
    co_await std::move(update);
    // A build the store no longer accepts signs nothing in: the poller closes the game on its next pass.
    if (signInFailed) co_return;
    Routine store = StoreSignIn();
    co_await std::move(store);
    checkBanOK = false;
    StartRoutine(BanCheck());
    Routine chain = SignInChain();
    co_await std::move(chain);
    // The closing dialog is the last thing the start-up shows.
    if (signInFailed) co_return;
  }
  Routine network = NetworkStart();
  co_await std::move(network);
  if (signInFailed) co_return;
  if (rejoinOffer) {
    Routine rejoin = RejoinOffer();
    co_await std::move(rejoin);
  }
  Routine notice = StartUpNotice();
  co_await std::move(notice);

  SetLaunchingText("");
  if (GameObject* root = launchingTextRoot.Get()) root->SetActive(false);
  for (const Handle<GameObject>& entry : startMenuButtons)
    if (GameObject* button = entry.Get()) button->SetActive(true);
  gameReady = true;
  log::Info("start-up: ready");
  co_await TickLogic();
}

Routine GameStateController::WaitForOverlay() {
  // The overlay's own routine bounds it (at most 5 s and its fades).
  while (LogoSceneController* overlay = logoOverlay.Get()) {
    if (!overlay->gameObject().activeInHierarchy()) break;
    co_await WaitForNextFrame{};
  }
}

Routine GameStateController::PrivacyConsent() {
  SettingsStore& store = SettingsStore::Current();
  if (store.GetInt(kPrivacyKey, 0) != 1) {
    FirstPrivacyWindow* window = privacyWindow.Get();
    if (!window) {
      log::Error("start-up: no consent window; the consent cannot be asked");
      co_return;
    }
    waitingForPlayer = true;
    Handle<FirstPrivacyWindow> shown(window);
    Routine in = window->FadeIn(0, FadeableView::kWindowFadeDuration, true);
    co_await std::move(in);
    while (shown && !shown->confirmClicked) co_await WaitForNextFrame{};
    waitingForPlayer = false;
    if (!shown) co_return;
    store.SetInt(kPrivacyKey, 1);
    store.Save();
    log::Info("start-up: privacy consent given");
    Routine out = shown->FadeOut(0, FadeableView::kWindowFadeDuration, false);
    co_await std::move(out);
  }
}

Routine GameStateController::UpdateCheck() {
  SetLaunchingText("正在检测版本号");
  co_await WaitForNextFrame{};
  ZeltRunner::AddComponent(auxListener);
  store::StoreSdk::Init(kGameId, store::StoreSdk::kUpdateModule, &auxListener);
  // The store answers within its own bound (this one covers a store that does not); a failure it does not name as
  // fatal lets the game go on.
  const double until = Engine::Current().RealtimeSinceStartup() + kStoreAnswerSeconds;
  while (!auxListener.initOK && !auxListener.shouldQuitGame && !auxListener.answered &&
         Engine::Current().RealtimeSinceStartup() < until)
    co_await WaitForNextFrame{};
  if (auxListener.shouldQuitGame) {
    log::Warning("start-up: the store requires another build; closing");
    signInFailed = true;
    co_return;
  }
  if (!auxListener.initOK)
    log::Warning("start-up: the update check {}; going on", auxListener.answered ? "failed" : "did not answer");
}

Routine GameStateController::BanCheck() {
  const std::optional<store::StoreUser>& user = store::StoreSdk::CurrentUser();
  if (!user) co_return;
  const std::string player = user->userId;
  for (int request = 0; request < kBanRequests && !checkBanOK; ++request) {
    auto ban = std::make_shared<std::int64_t>(TcbUtil::kBanCheckFailed);
    Routine ask = TcbUtil::GetBan(player, [ban](std::int64_t value) { *ban = value; });
    co_await std::move(ask);
    if (*ban == 0) {
      checkBanOK = true;
    } else if (*ban > 0) {
      ShowSignInFailure(BanStateChecker::BanText(*ban));
      if (InRoom()) {
        Routine leave = NetworkManager::LeaveRoom(nullptr, nullptr);
        co_await std::move(leave);
      }
    } else {
      log::Warning("start-up: ban check {} of {} failed", request + 1, kBanRequests);
    }
  }
  // Unanswered checks never clear the player: rather than wait for ever, the start-up ends in its dialog.
  if (!checkBanOK && !signInFailed) ShowSignInFailure("用户信息验证失败");
}

Routine GameStateController::NetworkStart() {
  SetLaunchingText("正在连接服务器");
  co_await WaitForNextFrame{};
  const std::optional<store::StoreUser>& user = store::StoreSdk::CurrentUser();
  const std::string playerID = signIn && user ? user->userId : DeviceUniqueIdentifier();
  Routine initialize = NetworkManager::Initialize(playerID, kGameId, "", "", errorDialog, nullptr);
  co_await std::move(initialize);
  while (!checkBanOK && !signInFailed) {
    SetLaunchingText("正在校验账号数据");
    co_await WaitForNextFrame{};
  }
}

Routine GameStateController::RejoinOffer() {
  SetLaunchingText("正在检查房间列表");
  co_await WaitForNextFrame{};
  auto previous = std::make_shared<PreviousRoom>();
  Routine look = NetworkManager::GetMyPreviousRoom(
      [previous](std::shared_ptr<RoomRecord> room, std::string ip, std::int32_t port) {
        *previous = PreviousRoom{std::move(room), std::move(ip), port};
      });
  co_await std::move(look);
  if (!previous->room || !errorDialog) co_return;
  log::Info("start-up: offering to rejoin room {}", previous->room->id);
  waitingForPlayer = true;
  auto answer = std::make_shared<int>(-1);
  errorDialog->Show("要返回上次所在的房间继续游戏吗？ \n(若选择进入该房间，需等待房间本回合结束)", "是的", "不要",
                    [answer](bool yes) { *answer = yes ? 1 : 0; });
  while (*answer < 0) co_await WaitForNextFrame{};
  waitingForPlayer = false;
  if (*answer == 0) {
    log::Info("start-up: rejoin declined");
    // Leaving sends nothing while no room is current (the connection died with the last run): the record goes
    // too, or every later start would offer the same room again.
    NetClient::DeleteRejoinInfo();
    Routine leave = NetworkManager::LeaveRoom(errorDialog, nullptr);
    co_await std::move(leave);
    co_return;
  }
  if (TcbData::myPlayerData.Credit >= Constants::MinCreditAllowManullyJoin) {
    log::Info("start-up: rejoining room {}", previous->room->id);
    NetClient::DeleteRejoinInfo();
    NetworkManager::LeaveRoomV3();
    if (NetClient* client = NetClient::Instance) {
      client->StopReconnect();
      client->Connect2RoomServer(previous->ip, previous->port, true);
    }
    co_return;
  }
  waitingForPlayer = true;
  DisplayAdCredit();
  while (errorDialog && errorDialog->gameObject().activeInHierarchy()) co_await WaitForNextFrame{};
  waitingForPlayer = false;
}

Routine GameStateController::StartUpNotice() {
  if (InRoom()) co_return;
  // The fetch is bounded by the signed endpoints' own wait.
  while (isFetchingDictionary) co_await WaitForNextFrame{};
  BroadcastWindow* window = broadcastWindow.Get();
  if (!window) co_return;
  Handle<BroadcastWindow> shown(window);
  waitingForPlayer = true;
  Routine display = window->DisplayIfNotRead();
  co_await std::move(display);
  if (shown && shown->gameObject().activeInHierarchy())
    log::Info("start-up: notice {} shown", BroadcastWindow::version);
  while (shown && shown->gameObject().activeInHierarchy()) co_await WaitForNextFrame{};
  waitingForPlayer = false;
}

Routine GameStateController::FetchDictionary() {
  isFetchingDictionary = true;
  Routine fetch = TcbUtil::GetKeyWords(UserInfo::userCustomName, [](std::optional<TcbUtil::WordsInfo> words) {
    if (words) OnWordsInfo(*words);
  });
  co_await std::move(fetch);
  isFetchingDictionary = false;
}

void GameStateController::OnWordsInfo(const TcbUtil::WordsInfo& words) {
  UserInfo::FillDictionaryCatalogue(words.wordKey, words.hotWD, words.newWD);
  if (words.notice.empty()) return;
  std::int32_t version = 0;
  std::string message = words.notice;
  if (words.notice.front() == '[') {
    const std::size_t close = words.notice.find(']');
    const char* begin = words.notice.data() + 1;
    const char* end = close == std::string::npos ? begin : words.notice.data() + close;
    std::int32_t parsed = 0;
    const auto [at, ec] = std::from_chars(begin, end, parsed);
    if (close != std::string::npos && ec == std::errc() && at == end) {
      version = parsed;
      message = words.notice.substr(close + 1);
    } else {
      log::Warning("start-up notice: the version in front of it is not a number");
    }
  }
  BroadcastWindow::version = version;
  BroadcastWindow::message = std::move(message);
}

} // namespace qb
