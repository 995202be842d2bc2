// The waiting room's idle watchdog. A public room starts only once its players are ready, so one who sits in the
// waiting room without getting ready blocks everyone: while the waiting room is shown, a player who is not the
// owner and stays not ready for `considerAsEmptyTime` seconds is taken out of the room (a dialog says so), and an
// owner who does so while at least four players are in the room hands the owner role to another player. The
// timer pauses while the busy circle is on; a player who was ready and cancels has at most 5 s left. The owner
// broadcasts his time left every `syncOwnerTimerCD` seconds, so that the others can show it (EmptyCounter).
// Private rooms (type ending in "p") are exempt. Frame-stepped on the unscaled frame time; main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "engine/core/Handle.h"
#include "engine/routine/RoutineHandle.h"
#include "engine/routine/Task.h"
#include "lobby/ReadyListView.h"
#include "lobby/RoomSettingsView.h"
#include "lobby/TimingClock.h"
#include "room/PlayerMessageEvent.h"
#include "room/PlayerMessageJson.h"
#include "room/RoomRecord.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"

#include <limits>
#include <string>
#include <utility>

namespace qb {

class EmptyInputHandler : public Component {
public:
  static constexpr int kMinPlayers = 4;        // an owner of a smaller room keeps the role however long he waits
  static constexpr float kReadyCapLeft = 5;    // seconds left at most once a player has been ready
  static constexpr const char* kHandOverToast = "您的房主身份已被转移。";
  static constexpr const char* kLeftDialog = "由于您长时间未执行操作，已经自动退出了房间";

  float considerAsEmptyTime = 10;
  float syncOwnerTimerCD = 0.5f;
  Handle<ConnectionCircle> connectionCircle;
  Handle<ReadyListView> readyList;
  Handle<TimingClock> readyCounterDown;
  Handle<RoomSettingsView> roomSettings;
  Handle<ErrorDialog> errorDialog;

  bool isInReadyState = false;
  float timer = 0; // seconds spent not ready
  std::string prevOwner;
  // The owner's last broadcast (seconds left) and the scene time it arrived at; both NaN while none is known.
  std::pair<float, double> currentOwnerTimer{kNone, kNone};
  double currentGameTimeDouble = 0;
  float syncOwnerTimer = 0;
  RoutineHandle currentCoroutine; // the owner hand-over in progress

  // (seconds not ready, limit) while watching, else (0, 1).
  std::pair<float, float> GetTimer() const;
  // (the owner's seconds left, limit): (0, 1) outside the watched state or before any broadcast; the local owner's
  // own time left; for the others the broadcast less the scene time since it arrived (not below 0 when `clamp`).
  std::pair<float, float> GetOwnerTimer(bool clamp) const;
  // A room with at least `minPlayerCount` players and, when `minReadyPercentage` is above 0, that share of them
  // (truncated) ready or offline.
  static bool IsRoomSatisfied(int minPlayerCount = kMinPlayers, float minReadyPercentage = 0);
  // The waiting room's ready button shows the ready state.
  bool IsReady() const;
  // The owner's successor: the first other player in list order who is online and ready, else the first other
  // one online; none without such a player.
  static const RoomPlayerRecord* ChooseNewOwner(const RoomRecord& room);
  // Private rooms: a type ending in "p".
  static bool IsPrivateRoom(const RoomRecord& room);

protected:
  void Start() override;
  void Update() override;

private:
  static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

  void Reset();
  void OnMessageFromOtherPlayer(const PlayerMessageEvent& e, const PlayerMessageJson& message);
  void Act(const RoomRecord& room);
  Routine HandOver(std::string roomName, std::string newOwner);
  Routine LeaveForIdling();

  Connection messages_;
};

} // namespace qb
