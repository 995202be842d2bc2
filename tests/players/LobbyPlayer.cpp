// The scripted lobby player.
#include "tests/players/LobbyPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "game/DevSignIn.h"
#include "game/GameStateController.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/FilterRoomView.h"
#include "lobby/RoomListView.h"
#include "lobby/RoomSettingsView.h"
#include "lobby/SearchRoomView.h"
#include "room/NetworkManager.h"
#include "room/RoomV3.h"
#include "shell/ErrorDialog.h"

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
  } else if (verb == "touch") {
    std::ofstream(arg).put('\n');
  } else if (verb != "wait") {
    Fail("unknown step " + verb);
  }
  return true;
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
  if (verb == "wait") return std::filesystem::exists(arg_);
  return true; // touch
}

void LobbyPlayer::Update() {
  if (Finished()) return;
  if (!signedIn_) {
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
