// The debug window's error display.
#include "room/NetworkManagerDebugger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/Waits.h"
#include "engine/ui/Label.h"
#include "room/NetworkManager.h"

namespace qb {

// Only the window is required here. A missing messageText is tolerated: DisplayErrorToUser then
// skips the text and still shows the window.
bool NetworkManagerDebugger::IsValid() { return !IsDestroying() && windowRoot; }

Routine NetworkManagerDebugger::DisplayErrorToUser(std::int32_t errCode, std::string message, ErrorConsequence,
                                                   OutResult* outResult) {
  if (ui::Label* label = messageText.Get()) label->SetText(fmt::format("[{}]<br>{}", errCode, message));
  Handle<GameObject> window = windowRoot;
  if (GameObject* root = window.Get()) root->SetActive(true);
  // The handle is captured by value, so the check does not touch this component. A window that no
  // longer resolves counts as closed, which keeps the routine from waiting on it.
  co_await WaitUntil([window] {
    GameObject* root = window.Get();
    return !root || !root->activeSelf();
  });
  if (outResult) {
    outResult->shouldAutomaticRetry = true;
    outResult->shouldQuitGame = false;
  }
}

void NetworkManagerDebugger::TestLogin() { StartRoutine(NetworkManager::Initialize("", "", "", "", this, nullptr)); }

} // namespace qb
