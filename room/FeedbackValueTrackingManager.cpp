/*
 * Turns refresh requests into one cloud call per frame at most, noting the gold balance as it
 * sends; the reply only sets a flag, and a later LateUpdate compares balances and shows the gain.
 */
#include "room/FeedbackValueTrackingManager.h"

#include "engine/core/Log.h"
#include "online/TcbData.h"
#include "online/TcbMsg.h"
#include "shell/MiniAlertView.h"

#include <fmt/format.h>

namespace qb {

void FeedbackValueTrackingManager::Awake() { instance = this; }

void FeedbackValueTrackingManager::OnDestroy() {
  // A newer component may have taken over `instance` in Awake; it stays registered.
  if (instance == this) instance = nullptr;
}

void FeedbackValueTrackingManager::LateUpdate() {
  const std::int32_t gold = TcbData::myPlayerData.Gold;
  if (onFeedbackSynced) {
    onFeedbackSynced = false;
    const std::int32_t gain = gold - prevGold;
    // Moves the baseline so a second reply does not announce the same gain: 100 to 130 shows 30,
    // then 0.
    prevGold = gold;
    log::Info("feedback refreshed: {} gold since the request", gain);
    if (gain > 0) MiniAlertView::Show(kToastSeconds, fmt::format("您获得了 {} 颗钻石", gain), false);
  }
  if (dirty) {
    dirty = false;
    onFeedbackSynced = false;
    prevGold = gold;
    // The reply may come after this component has gone: it reaches whichever tracker lives then.
    TcbMsg::SendSyncFeedBack([](bool) {
      if (instance) instance->onFeedbackSynced = true;
    });
  }
}

} // namespace qb
