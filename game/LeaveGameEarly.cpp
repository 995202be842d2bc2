// Leaving a game early.
#include "game/LeaveGameEarly.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "room/FeedbackValueTrackingManager.h"
#include "room/NetworkManager.h"
#include "shell/ConnectionCircle.h"
#include "shell/ErrorDialog.h"

#include <memory>

namespace qb {

Routine LeaveGameEarly(Component& owner, ErrorDialog* dialog, ConnectionCircle* circle, std::string question,
                       std::optional<ui::HorizontalAlignment> alignment) {
  if (!dialog) {
    log::Warning("No dialog to ask whether to leave the game early");
    co_return;
  }
  auto answer = std::make_shared<std::optional<bool>>();
  dialog->Show(question, "确定", "取消", [answer](bool yes) { *answer = yes; }, {}, alignment);
  dialog->SetTarget(&owner);
  // A plain pointer in the wait: GCC 12 destroys a co_await operand's temporaries twice.
  const std::optional<bool>* given = answer.get();
  co_await WaitUntil([given] { return given->has_value(); });
  if (!**answer) co_return;
  if (circle) circle->RequireCircle(owner);
  Engine::Current().Platform().SetClipboardText("");
  FeedbackValueTrackingManager::RequireSync();
  Routine leave = NetworkManager::LeaveRoom(dialog, nullptr); // made first: see the wait above
  co_await std::move(leave);
  if (circle) circle->ReleaseCircle(owner);
}

} // namespace qb
