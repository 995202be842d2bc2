// The development tour of the game scene.
#include "app/GameTour.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/routine/Routine.h"
#include "game/GameStateController.h"
#include "shell/IErrorHandler.h"
#include "shell/MiniAlertView.h"
#include "shell/SimpleAlertView.h"
#include "shell/SoundController.h"

namespace qb::app {

// Plays a fixed demo on the game scene: menus, a dialog, the busy circle, toasts and music. AddTo
// looks up the parts on the GameFlow root and refuses the scene if one is missing, Start launches
// Run, and Run carries out the steps one by one with timed waits between them. The parts are kept
// as handles and fetched again after a wait, so a step whose part has gone is skipped. A dialog
// answer of quit ends the tour early.
GameTour* GameTour::AddTo(Scene& scene) {
  GameObject* flow = scene.FindRoot("GameFlow");
  UIViewTransitionManager* views = flow ? flow->GetComponent<UIViewTransitionManager>() : nullptr;
  GameStateController* controller = flow ? flow->GetComponent<GameStateController>() : nullptr;
  if (!views || !controller || !controller->errorDialog || !controller->circle) {
    log::Error("tour: the scene has no view manager, dialog or busy circle; no tour");
    return nullptr;
  }
  GameObject& object = scene.CreateObject("GameTour");
  GameTour& tour = object.AddComponent<GameTour>();
  tour.manager = views;
  tour.dialog = controller->errorDialog;
  tour.circle = controller->circle;
  tour.controller = controller;
  return &tour;
}

void GameTour::Start() { StartRoutine(Run()); }

Routine GameTour::Run() {
  using MusicType = SoundController::MusicType;
  // The tour begins on the ready start menu, after the boot notice.
  co_await WaitUntil([this] { return controller && controller->GameReady(); });
  log::Info("tour: start menu, lobby music");
  SoundController::SwitchMusic(MusicType::Lobby);
  co_await WaitForSeconds(kStartMenuSeconds);

  log::Info("tour: menu transition to the room list, music switches to the game track");
  if (UIViewTransitionManager* views = manager.Get()) views->TransitionFromStartMenuToRoomList();
  SoundController::SwitchMusic(MusicType::Gaming);
  co_await WaitForSeconds(kMenuSeconds);

  if (ErrorDialog* box = dialog.Get()) {
    log::Info("tour: dialog with retry and quit");
    // Clears an earlier answer, since the dialog is handed a pointer to this field for its result.
    answer = {};
    // Started as a separate routine and not awaited here, so the tour can watch the clock while
    // the dialog is open.
    RoutineHandle shown = StartRoutine(box->DisplayErrorToUser(
        IErrorHandler::kNoErrorCode, "无法连接到房间服务器。<br>请检查网络后重试。",
        ErrorConsequence::CanRetryAutomatically | ErrorConsequence::QuitGame, &answer));
    const double until = Engine::Current().Time().time + kDialogSeconds;
    // Ends on whichever comes first, the dialog's closing or the limit in game time; if the dialog
    // is still running after that, the tour presses yes itself.
    co_await WaitUntil([&shown, until] { return !shown.IsRunning() || Engine::Current().Time().time >= until; });
    if (shown.IsRunning()) {
      if (ErrorDialog* still = dialog.Get()) still->OnClickYes();
    }
    // Lets the dialog's routine finish before its answer is read below.
    co_await shown;
    if (answer.shouldQuitGame) {
      log::Info("tour: 关闭游戏 chosen; quitting");
      Engine::Current().Quit(0);
      co_return;
    }
  }

  log::Info("tour: busy circle");
  if (ConnectionCircle* busy = circle.Get()) busy->RequireCircle(*this);
  co_await WaitForSeconds(kCircleSeconds);
  if (ConnectionCircle* busy = circle.Get()) busy->ReleaseCircle(*this);

  log::Info("tour: toasts");
  // Shows for 2.5 seconds, so half a second of the wait is left before the next toast.
  SimpleAlertView::Show(static_cast<float>(kToastSeconds - 0.5), "已重新连接到房间服务器", false, false);
  co_await WaitForSeconds(kToastSeconds);
  MiniAlertView::Show(2.0f, "返回主菜单", false);

  log::Info("tour: menu transition back to the start menu, lobby music");
  SoundController::SwitchMusic(MusicType::Lobby);
  if (UIViewTransitionManager* views = manager.Get()) views->TransitionFromRoomListToStartMenu();
  co_await WaitForSeconds(kMenuSeconds);

  log::Info("tour: the appearance window shows the profile and wardrobe");
  if (UIViewTransitionManager* views = manager.Get()) views->TransitionFromStartMenuToAppearanceMenu();
  co_await WaitForSeconds(kMenuSeconds);
  log::Info("tour: done");
  // Not reached when the dialog's quit ends the routine early.
  finished_ = true;
}

} // namespace qb::app
