// The view manager of the game scene: animates every change between the menus (start menu, room list, friend
// list, appearance menu, room-settings panel) and shows the view of each stage of a game, handing it the record.
// UI input is off while any of its animations runs. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "game/ChatView.h"
#include "game/ReportWindowView.h"
#include "game/GameState.h"
#include "game/GameStateJson.h"
#include "shell/AgeTipsWindow.h"
#include "shell/ConnectionCircle.h"
#include "shell/FadeableView.h"
#include "shell/FloatingBackground.h"

#include <functional>

namespace qb {

class UIViewTransitionManager : public Component {
public:
  // --- Scene references (set by the scene builder) -------------------------------------------------------------
  Handle<ui::EventSystem> eventSystem;
  Handle<ui::CanvasGroup> startMenu, roomList, roomSettings, appearanceMenu, friendListMenu;
  Handle<ConnectionCircle> circle;
  Handle<FloatingBackground> background;
  Handle<ChatView> chatView;
  // The drawing report window, which a replay card's report button opens.
  Handle<ReportWindowView> reportWindowView;
  Handle<FadeableView> readyList, paintView, rewindView, rewindRateView, rewindChooseView, rewindRankView;
  // Hidden whenever a stage view is shown.
  Handle<AgeTipsWindow> ageTipsWindow;
  // Whether the friend data has arrived (nullptr: always); an opening of the friend list waits for it.
  std::function<bool()> friendListDataReady;

  // An opening of the friend list waits for the friend data.
  bool friendListNotReadyMark = false;
  // The longest wait for the friend data (real seconds); after it the opening is given up and input comes back.
  static constexpr double kFriendListWaitLimit = 10.0;

  // The view of a stage and whether the room chat is shown in it; no view for a value outside the stages.
  struct StageView {
    Handle<FadeableView> view;
    bool chatAllowed = false;
  };
  StageView LookUp(GameState stage) const;

  // --- Game views (routines the main loop waits for) ------------------------------------------------------------
  // Shows the view of the record's stage and hands it the record.
  Routine SwitchGameState(GameStateJson nowGameState);
  // Hides the visible menu, then SwitchGameState.
  Routine TransitionToGame(GameStateJson nowGameState);
  // Hides every game view and the chat, then brings the room list back.
  Routine TransitionOutGame();
  Routine SwitchOutGameState();

  // --- Menu transitions (start their animations and return at once) ---------------------------------------------
  void TransitionFromStartMenuToFriendListMenu();
  void TransitionFromFriendListMenuToStartMenu();
  void TransitionFromStartMenuToAppearanceMenu();
  void TransitionFromAppearanceMenuToStartMenu();
  void TransitionFromRoomListToStartMenu();
  void TransitionFromStartMenuToRoomList();
  void OpenRoomSettings();
  void CloseRoomSettings();

protected:
  void Update() override;
  void OnDisable() override;

private:
  void SetInput(bool on);
  static bool IsShown(FadeableView* view);
  // Menu A slides out downwards, then menu B slides in from above; input off from start to end.
  Routine MenuTransition(Handle<ui::CanvasGroup> from, Handle<ui::CanvasGroup> to, bool requireLightMode);
  Routine RoomSettingsSlide(bool open);
  void StartMenuAnimation(Routine routine);
  void ReleaseLightMode();
  void RequireLightMode();

  double friendListWaitStart_ = 0;
};

} // namespace qb
