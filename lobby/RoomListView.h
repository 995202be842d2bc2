// The lobby screen between the start menu and a room: the rooms the cloud lists, six to a page, paged with an early
// fetch of the next batch; the search and filter dialogs; room creation, random join and the join of an invitation
// found on the clipboard, each behind its activity-credit gate and the once-a-day advert offer. Active while the
// player is in the lobby; its routines stop when it goes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "lobby/FilterRoomView.h"
#include "lobby/RoomListRules.h"
#include "lobby/RoomSettingsView.h"
#include "lobby/SearchRoomView.h"
#include "lobby/ShowWordsView.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qb {

class DialogMasks;
class RoomListNode;
class UIViewTransitionManager;

class RoomListView : public Component {
public:
  static constexpr int PageRoomCount = 6;
  static constexpr const char* kOfferText = "您的活跃分数较低，可观看广告恢复。";

  // The credit advert: plays it and calls `onEnd` when the player has watched it. Unset: no advert can play.
  static inline std::function<void(std::function<void()> onEnd)> showCreditAdReward;
  // Asks for a sync of the player record (credit and the rest). Unset: nothing is asked.
  static inline std::function<void()> requirePlayerSync;

  UIViewTransitionManager* transitionManager = nullptr;
  Handle<SearchRoomView> searchRoomView;
  // The settings form of a creation; without it a room is created with the default settings.
  Handle<RoomSettingsView> roomSettingsView;
  Handle<FilterRoomView> filterRoomView;
  Handle<ErrorDialog> errorDialog;
  Handle<ConnectionCircle> connectionCircle;
  Handle<ui::Button> refreshButton, prevButton, nextButton, randomJoinButton, createButton;
  float autoRefreshTime = 10;
  Handle<ui::Label> pageCounterText;
  Handle<ShowWordsView> showWordsView;
  std::array<RoomListNode*, PageRoomCount> roomListNodes{};
  int currentPage = 0;
  bool shouldSync = false;
  bool needRequest = false;
  bool isRequiringConnectionBlock = false;
  bool shouldCheckAutoJoin = false;
  double lastRefreshTime = 0;

  // The screen as a menu panel over `canvas` (its object carries the panel's canvas group, inactive), with its
  // cells, buttons, search and filter dialogs and dictionaries popup.
  static RoomListView& Build(GameObject& canvas);
  // The scene's overlays and view manager, built after the menus so that they draw over them.
  void Attach(ErrorDialog& dialog, ConnectionCircle& circle, DialogMasks& mask, UIViewTransitionManager* manager);

  // --- The controls' handlers -------------------------------------------------------------------------------------
  void QuitToStartMenu();
  void TryToRefresh(int offset);
  void TryToRefreshWhenConnectFailed() { TryToRefresh(0); }
  void TryCreateRoom();
  void TryRandomStartGame();
  void OnSearchButtonClicked();
  void OnFilterBtClicked();
  void DisableShowWords();
  void DisplayAdCredit();
  void TryJoinRoom(std::string roomID, std::string host, int port);
  // The app came back to the foreground.
  void OnApplicationFocus(bool focus);

  // Redraws the page from the rooms held.
  void SyncUIWithBuffer();

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  double Now() const;
  void RequireBlock();
  void ReleaseBlock();
  // The gate of an action: true when the action goes on.
  Task<bool> PassCreditGate(GateAction action);
  // Shows a question and waits for its answer.
  Task<bool> Ask(std::string text, std::string yes, std::string no, bool offerToday);

  Routine TrySyncRoomList();
  Routine TryJoinCopyRoomProcess(std::string roomID);
  Routine TryJoinRoomProcess(std::string roomID, std::string host, int port);
  Routine TryCreateRoomProcess();
  Routine TryRandomJoinGameProcess();

  std::vector<Connection> links_;
  Connection connectFailed_;
  Connection focus_;
  int blocks_ = 0; // counts of the busy circle this screen holds
};

} // namespace qb
