// The small toast.
#include "shell/MiniAlertView.h"

#include "shell/SoundController.h"

namespace qb {

// Sends a brief message straight to the toast, or into a cache when the caller is not on the main
// thread. Each ShowCache call takes at most one cached entry and plays it through Show.
AlertMessageCache MiniAlertView::cache;
MiniAlertView* MiniAlertView::instance = nullptr;
Handle<MiniAlertView> MiniAlertView::held;

void MiniAlertView::Awake() { instance = this; }

void MiniAlertView::OnDestroy() {
  // A later toast may have replaced this one; its registration must survive.
  if (instance == this) instance = nullptr;
}

void MiniAlertView::Show(float showDuration, std::string_view message, bool notFromMainThread) {
  if (notFromMainThread) {
    cache.Put(std::string(message), showDuration);
    return;
  }
  MiniAlertView* toast = instance ? instance : held.Get();
  // With no toast the message is dropped silently.
  if (!toast) return;
  SoundController::PlaySound(SoundController::SoundType::AlertPopup);
  toast->Play(showDuration, message);
}

void MiniAlertView::ShowCache() {
  if (auto entry = cache.Take()) Show(entry->duration, entry->message, false);
}

MiniAlertView& MiniAlertView::Build(GameObject& canvas) {
  auto& toast = BuildToast<MiniAlertView>(canvas, "MiniAlertView", {0, -520}, {560, 100}, 0);
  held = &toast;
  return toast;
}

} // namespace qb
