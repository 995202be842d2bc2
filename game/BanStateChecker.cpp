// The periodic ban check.
#include "game/BanStateChecker.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "game/GameStateController.h"
#include "online/TcbUtil.h"
#include "room/NetworkManager.h"
#include "room/UserInfo.h"
#include "shell/ErrorDialog.h"

#include <fmt/chrono.h>

#include <ctime>
#include <memory>

namespace qb {

namespace {

// Update polls every frame and starts Check once the controller reports the game ready and more
// than autoCheckDuration has passed since lastCheckedTime. Check asks for the ban end, retries
// after a failure, and for a banned player shows the dialog and leaves the current room.
// isChecking and lastCheckedTime are static, so they outlive a component and are shared between
// instances, while ownsCheck_ tells OnDestroy whether this instance has to release the flag.
double SinceSceneLoad() { return Engine::Current().Time().timeSinceLevelLoad; }

} // namespace


std::string BanStateChecker::BanText(std::int64_t banEndMs) {
  constexpr char kBanned[] = "您的账号已被封停";
  // Up to the end of year 9999: beyond it no calendar date is written.
  constexpr std::int64_t kLastMs = 253402300799999;
  if (banEndMs <= 0 || banEndMs > kLastMs) {
    log::Error("ban end {} cannot be written as a date", banEndMs);
    return kBanned;
  }
  // Integer division drops the milliseconds: 1700000000999 becomes 1700000000 s.
  const std::time_t seconds = static_cast<std::time_t>(banEndMs / 1000);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) {
    log::Error("ban end {} cannot be converted to local time", banEndMs);
    return kBanned;
  }
  return fmt::format("{}<br>解封日期为{:%Y/%m/%d %H:%M:%S}", kBanned, local);
}

void BanStateChecker::Update() {
  GameStateController* controller = stateController.Get();
  if (!controller || !controller->GameReady()) {
    // While the game is not ready the stamp moves along with the clock, so the first check comes a
    // full autoCheckDuration (300 s by default) after the game becomes ready, not at once.
    lastCheckedTime = SinceSceneLoad();
    return;
  }
  if (isChecking || SinceSceneLoad() - lastCheckedTime <= autoCheckDuration) return;
  ownsCheck_ = true;
  StartRoutine(Check(errorDialog.Get()));
}

void BanStateChecker::OnDestroy() {
  // A check stopped with its component must not block the checks of the next scene.
  if (ownsCheck_) isChecking = false;
}

Routine BanStateChecker::Check(ErrorDialog* dialog) {
  isChecking = true;
  const std::string player = UserInfo::zeltID; // the signed-in store user; empty without one
  for (int attempt = 0; attempt < kAttempts && !player.empty(); ++attempt) {
    // Starting from the failure value makes a request that ends without calling back count as a
    // failed attempt, not as a pass, which is 0.
    std::int64_t ban = TcbUtil::kBanCheckFailed;
    co_await TcbUtil::GetBan(player, [&ban](std::int64_t value) { ban = value; });
    if (ban == 0) {
      log::Info("封号检查通过");
      break;
    }
    if (ban == TcbUtil::kBanCheckFailed) {
      // The wait also follows the last attempt, so three failures hold isChecking for at least 24
      // s.
      co_await WaitForSecondsRealtime(kRetryWaitSeconds);
      continue;
    }
    if (ban > 0) {
      if (dialog) {
        dialog->Show(BanText(ban), "", ErrorDialog::kQuitCaption, [](bool) { Engine::Current().Quit(); });
        dialog->MarkAsGameEnd();
      } else {
        log::Error("banned, and no dialog to say so");
      }
      std::shared_ptr<RoomRecord> room;
      if (NetworkManager::TryGetCurrentRoom(room)) co_await NetworkManager::LeaveRoom(nullptr, {});
    }
  }
  isChecking = false;
  ownsCheck_ = false;
  lastCheckedTime = SinceSceneLoad();
}

void BanStateChecker::SetVertical(float position) {
  if (ui::ScrollRect* scroll = rect.Get()) scroll->SetVerticalNormalizedPosition(position);
}

} // namespace qb
