// The scripted lobby player.
#include "tests/players/LobbyPlayer.h"

#include "content/AppearanceWindow.h"
#include "content/AvatarLayers.h"
#include "content/AvatarStorage.h"
#include "content/AvatarUI.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "game/DevSignIn.h"
#include "game/GameStateController.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/FilterRoomView.h"
#include "lobby/ReadyListNode.h"
#include "lobby/ReadyListView.h"
#include "lobby/RoomListView.h"
#include "lobby/RoomSettingsView.h"
#include "lobby/SearchRoomView.h"
#include "online/AdMgr.h"
#include "online/StandInAdSdk.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "room/UserInfo.h"
#include "shell/BroadcastWindow.h"
#include "shell/ErrorDialog.h"
#include "shell/MiniAlertView.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace qb::test {

namespace {

// A step with no outcome within this time fails: a bound for a busy machine, never waited for when things go well.
constexpr double kStepSeconds = 120;

RoomListView* TheRoomList() {
  GameStateController* c = GameStateController::instance;
  if (!c || !c->transitionManager || !c->transitionManager->roomList.Get()) return nullptr;
  return c->transitionManager->roomList->gameObject().GetComponent<RoomListView>();
}

ErrorDialog* TheDialog() {
  GameStateController* c = GameStateController::instance;
  return c ? c->errorDialog : nullptr;
}

std::string DialogText() {
  ErrorDialog* d = TheDialog();
  return d && d->gameObject().activeSelf() && d->messageText.Get() ? d->messageText->text() : std::string();
}

double Now() { return Engine::Current().Time().timeSinceLevelLoad; }

// The appearance window on screen, its menu animation over.
AppearanceWindow* ShownAppearanceWindow() {
  AppearanceWindow* window = AppearanceWindow::instance;
  if (!window || !window->gameObject().activeInHierarchy()) return nullptr;
  GameStateController* c = GameStateController::instance;
  ui::CanvasGroup* menu = c && c->transitionManager ? c->transitionManager->appearanceMenu.Get() : nullptr;
  return menu && menu->alpha >= 1.0f ? window : nullptr;
}

// Every queued player operation has gone and been answered.
bool StreamIdle() {
  const TcbMsg* stream = TcbMsg::Instance;
  return stream && stream->Queue().empty() && !stream->HasBatchInFlight() && !stream->HasParkedBatch();
}

// The start menu on screen again, the appearance window gone.
bool BackAtTheStartMenu() {
  GameStateController* c = GameStateController::instance;
  ui::CanvasGroup* menu = c ? c->transitionManager->startMenu.Get() : nullptr;
  return menu && menu->alpha >= 1.0f && !AppearanceWindow::instance->gameObject().activeInHierarchy();
}

// The seat of `playerId` in the waiting room on screen, or null.
ReadyListNode* SeatOf(const std::string& playerId) {
  GameStateController* c = GameStateController::instance;
  ReadyListView* view =
      c && c->transitionManager ? dynamic_cast<ReadyListView*>(c->transitionManager->readyList.Get()) : nullptr;
  if (!view || !view->gameObject().activeInHierarchy()) return nullptr;
  for (ReadyListNode* node : view->headNodes)
    if (node && node->gameObject().activeSelf() && node->RoomPlayerID() == playerId) return node;
  return nullptr;
}

// The room list is on screen, its fetch done and the menu animation over.
bool ListSettled(const RoomListView& view) {
  return view.gameObject().activeInHierarchy() && !view.shouldSync && !view.isRequiringConnectionBlock &&
         view.gameObject().GetComponent<ui::CanvasGroup>()->alpha >= 1.0f;
}

} // namespace

void LobbyPlayer::Report(const std::string& line) {
  report_ << line << '\n';
  report_.flush();
  log::Info("lobby player {}: {}", zeltId, line);
}

void LobbyPlayer::Fail(const std::string& why) {
  Report("failed " + why);
  failed_ = true;
}

void LobbyPlayer::Start() {
  std::filesystem::create_directories(out);
  report_.open(out / "report.txt", std::ios::trunc);
  if (storeSignIn) return;
  StartRoutine([](LobbyPlayer& self) -> Routine {
    Task<bool> signIn = DevSignIn::Run(self.baseUrl, self.zeltId);
    (co_await std::move(signIn) ? self.signedIn_ : self.signInFailed_) = true;
  }(*this));
}

std::string LobbyPlayer::RoomLine() const {
  std::shared_ptr<RoomRecord> room;
  if (!NetworkManager::TryGetCurrentRoom(room)) return {};
  return "room " + room->id + " " + std::to_string(room->maxPlayers) + " " + (room->isPrivate ? "private" : "public");
}

std::string LobbyPlayer::ListLine() const {
  std::string ids;
  for (const RoomCellInfo& cell : RoomV3::RoomList) ids += (ids.empty() ? "" : ",") + cell.roomId;
  return "list " + ids;
}

// The start-up's questions, while it runs: the notice is confirmed; the rejoin offer is answered by the first
// step, and an offer nobody expects fails the player.
void LobbyPlayer::AnswerStartUp() {
  GameStateController* c = GameStateController::instance;
  if (!c) return;
  if (c->GameReady()) {
    signedIn_ = true;
    return;
  }
  if (c->signInFailed) {
    Fail("sign-in: " + DialogText());
    return;
  }
  if (BroadcastWindow* notice = c->broadcastWindow.Get();
      notice && notice->gameObject().activeInHierarchy() && !notice->isFadingIn && !notice->isFadingOut)
    notice->Confirmed();
  if (DialogText().find("要返回上次所在的房间") == std::string::npos) return;
  const std::string first = steps.empty() ? std::string() : steps.front();
  if (step_ != 0 || (first != "rejoin yes" && first != "rejoin no")) {
    Fail("a rejoin offer nobody expected");
    return;
  }
  log::Info("lobby player {}: the rejoin offer answered {}", zeltId, first.substr(7));
  if (first == "rejoin yes")
    TheDialog()->OnClickYes();
  else
    TheDialog()->OnClickNo();
}

bool LobbyPlayer::Begin(const std::string& verb, const std::string& arg) {
  RoomListView* view = TheRoomList();
  if (!view) return false;
  if (verb == "open") {
    GameStateController::instance->transitionManager->TransitionFromStartMenuToRoomList();
  } else if (verb == "list") {
    view->TryToRefresh(0);
  } else if (verb == "filter") {
    view->OnFilterBtClicked();
  } else if (verb == "create") {
    view->TryCreateRoom();
  } else if (verb == "search") {
    view->OnSearchButtonClicked();
  } else if (verb == "clipboard") {
    Engine::Current().Platform().SetClipboardText(arg);
    view->OnApplicationFocus(true);
  } else if (verb == "random") {
    view->TryRandomStartGame();
  } else if (verb == "leave") {
    StartRoutine(NetworkManager::LeaveRoom(nullptr, nullptr));
  } else if (verb == "buy" && !AvatarStorage::TryGetData(std::atoi(arg.c_str()))) {
    Fail("no item " + arg);
  } else if (verb == "buy" || verb == "rename" || verb == "advert") {
    GameStateController::instance->transitionManager->TransitionFromStartMenuToAppearanceMenu();
  } else if (verb == "touch") {
    std::ofstream(arg).put('\n');
  } else if (verb == "rejoin" && (!storeSignIn || step_ != 0 || (arg != "yes" && arg != "no"))) {
    Fail("rejoin yes|no is the first step of a player who signs in as the game does");
  } else if (verb != "wait" && verb != "seat" && verb != "rejoin") {
    Fail("unknown step " + verb);
  }
  return true;
}

// The hands of an appearance step on the window on screen; false while they must wait or after a failure.
bool LobbyPlayer::AppearanceHands(const std::string& verb, AppearanceWindow& window) {
  if (verb == "buy") {
    // The item's part tab, its cell, the preview's buy button, then "确认".
    const AvatarData& item = *AvatarStorage::TryGetData(std::atoi(arg_.c_str()));
    window.partToggles[static_cast<std::size_t>(item.bodyPart)]->SetIsOn(true);
    const auto cell = std::find_if(window.nodes.begin(), window.nodes.end(), [&](AppearanceNode* node) {
      return node->DataID() == item.id && node->gameObject().activeSelf();
    });
    if (cell == window.nodes.end()) {
      Fail("no cell for item " + arg_);
      return false;
    }
    (*cell)->OnButtonClicked();
    window.previewWindow->OnBuyButtonClicked();
    if (DialogText().find("确认要花费") == std::string::npos) {
      Fail("no purchase question but \"" + DialogText() + "\"");
      return false;
    }
    TheDialog()->OnClickYes();
    return true;
  }
  if (verb == "rename") {
    window.OnChangeNameButtonClicked();
    if (!window.changeNameView->gameObject().activeSelf()) {
      Fail("no rename dialog but \"" + DialogText() + "\"");
      return false;
    }
    window.changeNameView->input->SetText(arg_);
    window.changeNameView->OnConfirm();
    return true;
  }
  // "观看广告" on the gold offer; while the advert still loads the game says so, and the player tries again.
  auto sdk = std::dynamic_pointer_cast<StandInAdSdk>(window.adMgr->sdk);
  if (!sdk || Now() < retryAt_) return false;
  goldBefore_ = NetworkManager::GetCurrentGold();
  window.DisplayGetMoreGoldMessage();
  TheDialog()->OnClickYes();
  advert_ = sdk->window;
  retryAt_ = Now() + 2;
  return advert_->gameObject().activeSelf();
}

// The report line of an appearance step's outcome, empty while it has none yet.
std::string LobbyPlayer::AppearanceOutcome(const std::string& verb) const {
  // Every operation has gone and been answered: the purchase with its dressing and profile sync, the new name, the
  // reward.
  if (!StreamIdle()) return {};
  if (verb == "buy") {
    const AvatarData& item = *AvatarStorage::TryGetData(std::atoi(arg_.c_str()));
    return "bought " + arg_ + (NetworkManager::IsItemUnlocked(item.id) ? " owned" : " refused") +
           (NetworkManager::IsItemWearing(item) ? " worn" : " unworn") + " gold " +
           std::to_string(NetworkManager::GetCurrentGold());
  }
  if (verb == "rename") {
    if (AppearanceWindow::instance->changeNameView->gameObject().activeSelf()) return {};
    return "renamed " + TcbData::myPlayerData.Name + " " + UserInfo::userCustomName;
  }
  // Watched to the end: the stand-in has closed itself, and the reward was applied and told.
  const MiniAlertView* toast = MiniAlertView::instance;
  if (advert_->gameObject().activeSelf() || NetworkManager::GetCurrentGold() == goldBefore_ || !toast ||
      !toast->gameObject().activeSelf())
    return {};
  return "advert +" + std::to_string(NetworkManager::GetCurrentGold() - goldBefore_) + " " + toast->text->text();
}

// Whether the step begun has its outcome, reported.
bool LobbyPlayer::Settled(const std::string& verb) {
  RoomListView& view = *TheRoomList();
  const double age = Now() - since_;
  const auto joinOutcome = [&]() {
    if (const std::string line = RoomLine(); !line.empty()) {
      Report(line);
      return true;
    }
    if (const std::string text = DialogText(); !text.empty()) {
      Report("refused " + text);
      TheDialog()->OnClickYes();
      return true;
    }
    return false;
  };
  if (verb == "rejoin") {
    if (arg_ == "no") {
      Report("declined");
      return true;
    }
    const std::string line = RoomLine();
    if (!line.empty()) Report(line);
    return !line.empty();
  }
  if (verb == "open" || verb == "list") {
    if (age < 0.5 || !ListSettled(view)) return false;
    Report(ListLine());
    return true;
  }
  if (verb == "filter") {
    FilterRoomView* filter = view.filterRoomView.Get();
    if (phase_ == 0) {
      if (age < 0.5) return false;
      std::istringstream values(arg_);
      int status = 0, mode = 0;
      values >> status >> mode;
      filter->StatusDropdown->SetValue(status);
      filter->ModeDropdown->SetValue(mode);
      filter->OnBgClicked();
      phase_ = 1;
      since_ = Now();
      return false;
    }
    if (age < 0.5 || filter->gameObject().activeSelf() || !ListSettled(view)) return false;
    Report(ListLine());
    return true;
  }
  if (verb == "search" && phase_ == 0) {
    if (age < 0.5) return false;
    view.searchRoomView->input->SetText(arg_);
    view.searchRoomView->OnConfirm();
    phase_ = 1;
    return false;
  }
  if (verb == "clipboard" && phase_ == 0) {
    if (DialogText() == "是否加入来自分享的房间？") {
      TheDialog()->OnClickYes();
      phase_ = 1;
      retryAt_ = Now() + 8;
    } else if (Now() >= retryAt_) {
      // Copied again, as a player would when the question did not come (the screen was busy when it looked).
      log::Info("lobby player {}: copying the invitation again", zeltId);
      Engine::Current().Platform().SetClipboardText(arg_);
      TheRoomList()->OnApplicationFocus(true);
      retryAt_ = Now() + 5;
    }
    return false;
  }
  if (verb == "clipboard" && RoomLine().empty() && DialogText().empty() && Now() >= retryAt_) {
    phase_ = 0; // the join came to nothing: copy it again
    return false;
  }
  if (verb == "create") {
    // The settings panel opens on the default settings; the player confirms them as they are.
    if (RoomSettingsView* panel = view.roomSettingsView.Get(); panel && panel->IsOpen() && panel->isOwner)
      panel->OnConfirmClicked();
  }
  if (verb == "create" || verb == "search" || verb == "clipboard" || verb == "random") {
    // A new room's owner reports once the room has its settings.
    std::shared_ptr<RoomRecord> room;
    if (NetworkManager::TryGetCurrentRoom(room) && room->customProperties.empty()) return false;
    return joinOutcome();
  }
  if (verb == "leave") {
    std::shared_ptr<RoomRecord> room;
    if (NetworkManager::TryGetCurrentRoom(room) || !ListSettled(view)) return false;
    Report("left");
    return true;
  }
  if (verb == "buy" || verb == "rename" || verb == "advert") {
    // The appearance window's steps: the player's hands, then the outcome reported and the way back, then the start
    // menu on screen again.
    if (phase_ == 2) return age >= 0.5 && BackAtTheStartMenu();
    AppearanceWindow* window = ShownAppearanceWindow();
    if (age < 0.5 || !window) return false;
    if (phase_ == 0) {
      if (!AppearanceHands(verb, *window)) return false;
      phase_ = 1;
    } else {
      const std::string outcome = AppearanceOutcome(verb);
      if (outcome.empty()) return false;
      Report(outcome);
      window->QuitToStartMenu();
      phase_ = 2;
    }
    since_ = Now();
    return false;
  }
  if (verb == "seat") {
    std::istringstream words(arg_);
    std::string player;
    std::int32_t id = 0;
    words >> player >> id;
    const AvatarData* item = AvatarStorage::TryGetData(id);
    ReadyListNode* seat = SeatOf(player);
    if (!item || !seat || !seat->head->gameObject().activeInHierarchy()) return false;
    const AvatarLayers::Layer& layer = seat->head->layers()[AvatarLayerOf(item->bodyPart)];
    if (!layer.shown || layer.picture != item->sprite) return false;
    Report("seat " + player + " wears " + std::to_string(id) + " named " + seat->nameText->text());
    return true;
  }
  if (verb == "wait") return std::filesystem::exists(arg_);
  return true; // touch
}

void LobbyPlayer::Update() {
  if (Finished()) return;
  if (!signedIn_) {
    if (storeSignIn) AnswerStartUp();
    if (signInFailed_) Fail("no sign-in");
    return;
  }
  if (step_ == steps.size()) {
    Report("done");
    done_ = true;
    return;
  }
  std::istringstream words(steps[step_]);
  std::string verb;
  words >> verb;
  if (!begun_) {
    std::getline(words >> std::ws, arg_);
    if (!Begin(verb, arg_)) return;
    begun_ = true;
    phase_ = 0;
    since_ = Now();
    retryAt_ = since_ + 5;
    return;
  }
  if (Settled(verb)) {
    ++step_;
    begun_ = false;
    return;
  }
  if (Now() - since_ > kStepSeconds && verb != "wait") Fail("step \"" + steps[step_] + "\" had no outcome");
}

} // namespace qb::test
