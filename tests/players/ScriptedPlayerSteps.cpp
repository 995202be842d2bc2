// The scripted player's waiting-room steps, frame by frame.
#include "tests/players/ScriptedPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "game/GameStateController.h"
#include "game/UIViewTransitionManager.h"
#include "lobby/ReadyListNode.h"
#include "lobby/ReadyListView.h"
#include "lobby/RoomSettingsView.h"
#include "room/DrawGameRoomCustomProperties.h"
#include "room/NetworkManager.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/SimpleAlertView.h"
#include "shell/UtilExtensions.h"

#include <filesystem>
#include <fstream>

namespace qb::test {
namespace {

// A step with no outcome within this time fails: a bound for a busy machine, never waited for when things go well.
constexpr double kStepSeconds = 60;

// Engine time, not wall time: under main's manual clock it moves 1/60 s a frame, so sixty seconds
// are about 3600 frames.
double Now() { return Engine::Current().Time().timeSinceLevelLoad; }

// Null until the game-state controller exists; callers treat that as "not on screen yet" and look
// again next frame.
UIViewTransitionManager* Views() {
  GameStateController* c = GameStateController::instance;
  return c ? c->transitionManager : nullptr;
}

// The waiting room, once it is on screen and the start-up of the room (its fade and the flags cleared after it,
// under the busy circle) is over.
ReadyListView* ShownReadyList() {
  UIViewTransitionManager* views = Views();
  auto* list = views ? dynamic_cast<ReadyListView*>(views->readyList.Get()) : nullptr;
  if (!list || !list->gameObject().activeInHierarchy() || list->isFadingIn || list->isFadingOut) return nullptr;
  // The controller needs no null check here: Views() got the manager through the same instance, so
  // a list found means it is set.
  const ConnectionCircle* busy = GameStateController::instance->circle;
  return busy && busy->IsOn() ? nullptr : list;
}

// Null while the panel is closed or its alpha is still below 1, so the drawing time is not stepped
// during a fade.
RoomSettingsView* OpenSettings() {
  UIViewTransitionManager* views = Views();
  ui::CanvasGroup* group = views ? views->roomSettings.Get() : nullptr;
  if (!group || !group->gameObject().activeInHierarchy() || group->alpha < 1.0f) return nullptr;
  return group->gameObject().GetComponent<RoomSettingsView>();
}

std::string ToastText() {
  SimpleAlertView* toast = SimpleAlertView::instance;
  return toast && toast->gameObject().activeInHierarchy() && toast->text.Get() ? std::string(toast->text->text())
                                                                               : std::string();
}

ErrorDialog* ShownDialog() {
  GameStateController* c = GameStateController::instance;
  ErrorDialog* dialog = c ? c->errorDialog : nullptr;
  return dialog && dialog->gameObject().activeInHierarchy() ? dialog : nullptr;
}

// Empty when no dialog is up. A non-empty result therefore also means ShownDialog() is not null in
// the same frame, which the steps rely on before they confirm.
std::string DialogText() {
  ErrorDialog* dialog = ShownDialog();
  return dialog && dialog->messageText.Get() ? std::string(dialog->messageText->text()) : std::string();
}

// The call's result is ignored: a null pointer is how the steps recognise that the player is in no
// room.
std::shared_ptr<RoomRecord> CurrentRoom() {
  std::shared_ptr<RoomRecord> room;
  NetworkManager::TryGetCurrentRoom(room);
  return room;
}

int PaintTimeOf(const RoomRecord& room) { return DrawGameRoomCustomProperties::FromText(room.customProperties).paintTime; }

// A request sent as a modified client would send it, then my own flags again: their echo comes back once the
// server has handled the request before them.
Routine Forge(Routine request, bool& echoed, Connection& echo) {
  // Cleared before listening, so the echo of an earlier forged step can't finish this one. Both
  // references are the player's own members, as they must outlive this routine's suspensions.
  echoed = false;
  echo = NetworkManager::onPlayerCustomStatusChanged.Connect([&echoed](const PlayerCustomStatusEvent& e) {
    if (NetworkManager::IsMe(e.changePlayerId)) echoed = true;
  });
  co_await std::move(request);
  std::shared_ptr<RoomPlayerRecord> me;
  // The flags go back as they are, 0 if there is no record of me: the change is sent only for its
  // echo.
  const std::uint64_t flags = NetworkManager::TryGetMyPlayerInfo(me) ? me->customPlayerStatus : 0;
  co_await NetworkManager::ChangePlayerProperties(UserSharedBooleanMask(flags), true, nullptr, nullptr);
}

} // namespace

// Runs the current step for one frame: begin it if needed, note the toast, then ask for its
// outcome. At most one step finishes per call, so the next begins on a later frame.
void ScriptedPlayer::Step() {
  if (step_ >= options.steps.size()) {
    Report("done");
    phase_ = Phase::Done;
    return;
  }
  const std::string& line = options.steps[step_];
  const std::size_t space = line.find(' ');
  // Only the first space splits: "toast a b" gives "toast" and "a b". Without a space, "ready" is
  // the whole verb and the argument is empty.
  const std::string verb = line.substr(0, space);
  const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (!stepBegun_) {
    stepActed_ = false;
    // Not ready to begin, so the same step is tried again next frame. The step's time limit starts
    // only once it has begun.
    if (!BeginStep(verb, arg)) return;
    stepBegun_ = true;
    stepSince_ = Now();
    toastsSeen_.clear();
  }
  // Collected every frame because a toast may be gone again before the rest of an outcome holds,
  // as with "kicked", which also needs the room to be gone.
  if (const std::string toast = ToastText(); !toast.empty()) toastsSeen_.insert(toast);
  if (std::optional<std::string> outcome = StepOutcome(verb, arg)) {
    Report(*outcome);
    echo_ = {};
    ++step_;
    stepBegun_ = false;
    return;
  }
  // StepOutcome may itself have failed the player; the Finished() check keeps that first reason
  // from being followed by a timeout.
  if (!Finished() && Now() - stepSince_ > kStepSeconds) Fail("no outcome of " + line);
}

// Makes the step's opening move. False means nothing was done yet and the call must be repeated;
// true means StepOutcome takes over.
bool ScriptedPlayer::BeginStep(const std::string& verb, const std::string& arg) {
  if (verb == "touch") {
    std::ofstream(arg).put('\n');
    return true;
  }
  // These steps only watch, and must pass before the waiting-room check below: "kicked" and "out"
  // are fulfilled when that room is gone.
  if (verb == "wait" || verb == "sees" || verb == "owner" || verb == "toast" || verb == "dialog" ||
      verb == "kicked" || verb == "out")
    return true;
  ReadyListView* list = ShownReadyList();
  if (!list) return false;
  if (verb == "ready") {
    list->OnReadyButtonClicked();
  } else if (verb == "kick") {
    list->OnKickButtonClicked();
  } else if (verb == "settings") {
    list->OnSettingsButtonClicked();
  } else if (verb == "forge-kick") {
    StartRoutine(Forge(NetworkManager::KickOutRoom(arg, nullptr, nullptr), echoed_, echo_));
  } else if (verb == "forge-settings") {
    std::shared_ptr<RoomRecord> room = CurrentRoom();
    if (!room) return false;
    // Starts from the room's present settings, so the forged request changes the drawing time
    // alone.
    DrawGameRoomCustomProperties settings = DrawGameRoomCustomProperties::FromText(room->customProperties);
    settings.paintTime = std::stoi(arg);
    StartRoutine(Forge(NetworkManager::ChangeRoomProperties(room->name, std::nullopt, std::nullopt, std::nullopt,
                                                            settings, true, nullptr, nullptr),
                       echoed_, echo_));
  } else {
    Fail("unknown step " + verb);
  }
  return true;
}

// Gives the report line once the step is fulfilled or refused, and nullopt to be asked again next
// frame. Verbs handled above the room check may finish without a room; for those below it, losing
// the room fails the player.
std::optional<std::string> ScriptedPlayer::StepOutcome(const std::string& verb, const std::string& arg) {
  const std::shared_ptr<RoomRecord> room = CurrentRoom();
  const std::string line = arg.empty() ? verb : verb + " " + arg;
  if (verb == "touch") return line;
  if (verb == "wait") return std::filesystem::exists(arg) ? std::optional(line) : std::nullopt;
  if (verb == "toast") return toastsSeen_.count(arg) ? std::optional(line) : std::nullopt;
  if (verb == "forge-kick" || verb == "forge-settings") return echoed_ ? std::optional(line) : std::nullopt;
  if (verb == "kicked")
    return !room && toastsSeen_.count("您被移出了房间") ? std::optional(line) : std::nullopt;
  if (verb == "out") {
    UIViewTransitionManager* views = Views();
    const bool listShown = views && views->roomList.Get() && views->roomList->gameObject().activeInHierarchy();
    return !room && listShown ? std::optional(line) : std::nullopt;
  }
  if (verb == "dialog") {
    if (DialogText() != arg) return std::nullopt;
    ShownDialog()->OnClickYes();
    return line;
  }
  if (!room) {
    Fail("left the room during " + line);
    return std::nullopt;
  }
  if (verb == "owner") return room->owner == arg ? std::optional(line) : std::nullopt;
  if (verb == "ready") {
    std::shared_ptr<RoomPlayerRecord> me;
    return NetworkManager::TryGetMyPlayerInfo(me) && UtilExtensions::IsReady(*me) ? std::optional(line) : std::nullopt;
  }
  ReadyListView* list = ShownReadyList();
  if (verb == "sees")
    return list && list->timeText.Get() && list->timeText->text() == arg ? std::optional(line) : std::nullopt;
  if (verb == "kick") {
    // Looked at before the seats, since a refused player gets this toast instead of a kick mark to
    // tap.
    if (toastsSeen_.count("只有房主才能踢人")) return "refused 只有房主才能踢人";
    std::shared_ptr<RoomPlayerRecord> target;
    // After the tap the kick counts only when the player can no longer be found in the room.
    if (stepActed_) return NetworkManager::TryFindPlayerInfo(arg, target) ? std::nullopt : std::optional(line);
    // The seat shows its kick mark once kick mode has been drawn; a tap on it kicks.
    if (!list) return std::nullopt;
    for (ReadyListNode* seat : list->headNodes) {
      if (!seat || seat->RoomPlayerID() != arg || !seat->kickIcon.Get() || !seat->kickIcon->activeSelf()) continue;
      seat->OnPointerClick();
      stepActed_ = true;
    }
    return std::nullopt;
  }
  if (verb == "settings") {
    // Checked on every frame, before and after the confirm, so a refusal at either point ends the
    // step and leaves the dialog closed.
    if (const std::string text = DialogText(); !text.empty()) {
      ShownDialog()->OnClickYes();
      return "refused " + text;
    }
    // Confirming the panel is not enough: the room's own record must hold the new time.
    if (stepActed_) return PaintTimeOf(*room) == std::stoi(arg) ? std::optional(line) : std::nullopt;
    RoomSettingsView* panel = OpenSettings();
    if (!panel || !panel->timeNode) return std::nullopt;
    // The drawing time's stepper, moved to the value, then the confirm button.
    RoomSettingsNode& time = *panel->timeNode;
    const int wanted = std::stoi(arg);
    // The size bound ends each loop even if the value is never reached. With 60, 80, 100 offered
    // and 100 current, a wanted 80 takes one left click and no right click; a wanted 70 goes down
    // to 60, back up to 80 and confirms that, so the step waits for a 70 that this confirm does
    // not bring.
    for (std::size_t i = 0; i < time.dataSource.size() && time.GetCurrentData() > wanted; ++i) time.OnLeftClicked();
    for (std::size_t i = 0; i < time.dataSource.size() && time.GetCurrentData() < wanted; ++i) time.OnRightClicked();
    panel->OnConfirmClicked();
    stepActed_ = true;
    return std::nullopt;
  }
  Fail("unknown step " + verb);
  return std::nullopt;
}

} // namespace qb::test
