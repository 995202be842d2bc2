// The waiting room: the stage view of Prepare and PrepareTick. It lists the room's seats (avatar, name by credit,
// owner, ready, "me" and online marks, open seats, seats beyond the capacity hidden) under a header with the room
// number, dictionaries and drawing time, and has the ready toggle, leave, invite (the invitation to the clipboard
// and the share sheet), the owner's kick mode and settings. Room events only schedule a redraw (RefreshSchedule),
// so a burst of them gives one. A PrepareTick record runs the start countdown banner (TimingClock) and, for the
// owner, records the game-start analytics event.
#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "lobby/ReadyListRules.h"
#include "lobby/TimingClock.h"
#include "room/RoomRecord.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"
#include "shell/FadeableView.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qb {


class DialogMasks;
class EmptyCounter;
class ReadyListNode;
class ReadyListUserDetailPreview;
class UIViewTransitionManager;
struct DrawGameRoomCustomProperties;

class ReadyListView : public FadeableView {
public:
  static constexpr int kSeatCount = 12;
  static constexpr const char* kCountdownUsage = "ready_game";

  // The owner's settings form: shown over the waiting room with the room's values; `done(confirm, isPublic,
  // capacity, settings)` once it is confirmed or dismissed. Unset: the view manager's settings panel only opens.
  using SettingsForm = std::function<void(bool isPublic, int capacity, const DrawGameRoomCustomProperties& settings,
                                          std::function<void(bool, bool, int, DrawGameRoomCustomProperties)> done)>;

  UIViewTransitionManager* transitionManager = nullptr;
  Handle<ConnectionCircle> circle;
  Handle<ErrorDialog> errorDialog;
  SettingsForm settingsForm;
  std::function<void()> closeSettingsForm; // a dismissal of an open form (a PrepareTick record closes it)
  Handle<TimingClock> timingClock;
  EmptyCounter* emptyCounter = nullptr; // the idle watchdog's countdown, a child of the view
  Handle<ui::Label> roomIDText, dictionaryText, timeText;
  std::array<ReadyListNode*, kSeatCount> headNodes{};
  RefreshSchedule refresh;
  Handle<ui::Image> readyButtonShadow, readyButtonImage, kickButtonImage;
  Handle<ui::Label> readyButtonText, kickButtonText;
  bool isInKickMode = false;
  bool viewUserDetailChanged = false; // the player card follows the selected seat on the next frame
  ReadyListUserDetailPreview* detail = nullptr; // the player card, a child of the view
  bool lastAmIOwner = false;
  std::string storePageURL; // the store page the invitation links to (configuration)

  // The view over `canvas` (inactive), with its seats, buttons and countdown banner.
  static ReadyListView& Build(GameObject& canvas, ui::EventSystem& input);
  // The scene's overlays and view manager, built after the stage views so that they draw over them.
  void Attach(ErrorDialog& dialog, ConnectionCircle& busy, DialogMasks& mask, UIViewTransitionManager* manager);

  // The ready button shows the ready state.
  bool IsReady() const { return readyShown_; }

  // --- The controls' handlers -------------------------------------------------------------------------------------
  void OnReadyButtonClicked();
  void OnBackButtonClicked();
  void OnKickButtonClicked();
  void OnSettingsButtonClicked();
  void OnCopyClicked();
  void OnKickHeadClicked(const std::string& kickID);
  void OnViewUserDetailChanged() { viewUserDetailChanged = true; }
  // The card's friend-request button.
  void AddFriend(const std::string& id);
  // Shows the card beside the selected seat's player, moves it, or closes it.
  void OnViewUserDetailButtonClicked();
  // A seat's selection: at most one seat is selected; selecting the selected one again clears it.
  void ToggleSeat(ReadyListNode& seat);
  void ClearSeatSelection();

  // Redraws header, seats and buttons from `room`.
  void SyncWithRoomInfo(const RoomRecord& room);

  Routine OnMyStateChanged(const GameStateJson& state) override;

protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

private:
  void SetGlow(bool on);
  void InterruptCountdown();
  void RecordGameStart();
  Routine TryReadyRoom();
  Routine TryLeaveRoom();
  Routine TryKickPlayerOutOfRoom(std::string playerID);
  Routine TryChangeRoomSettingsProperty();
  Routine TryAddUserAsFriend(std::string userID);

  std::vector<Connection> events_;
  std::vector<Connection> clicks_;
  bool readyShown_ = false;
};

} // namespace qb
