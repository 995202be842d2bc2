// The scene component that repeats the ban check while the game runs: once the game is ready, a check every
// autoCheckDuration seconds (counted from when the previous check ended); a banned player gets a dialog whose only
// button closes the game, and leaves the room first.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/routine/Task.h"
#include "engine/ui/ScrollRect.h"
#include "game/GameStateController.h"
#include "shell/ErrorDialog.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

class BanStateChecker : public Component {
public:
  static constexpr int kAttempts = 3;
  static constexpr double kRetryWaitSeconds = 8; // real time, after a failed attempt

  float autoCheckDuration = 300; // seconds between checks
  Handle<ErrorDialog> errorDialog;
  Handle<GameStateController> stateController;
  Handle<ui::ScrollRect> rect;

  static inline bool isChecking = false;
  static inline double lastCheckedTime = 0; // seconds since the scene was loaded

  // Up to three attempts of the ban check for the signed-in store user; finishes at once without one.
  Routine Check(ErrorDialog* dialog);
  // The scroll position (0 bottom to 1 top) of rect; a control on the scene calls it.
  void SetVertical(float position);

  // The ban dialog's text for a ban end in ms since 1970 UTC, in local time; without the date when it cannot be
  // written.
  static std::string BanText(std::int64_t banEndMs);

protected:
  void Update() override;
  void OnDestroy() override;

private:
  bool ownsCheck_ = false; // this component started the running check
};

} // namespace qb
