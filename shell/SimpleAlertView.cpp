// The large toast.
#include "shell/SimpleAlertView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiFactory.h"
#include "shell/SoundController.h"

namespace qb {

AlertMessageCache SimpleAlertView::cache;
SimpleAlertView* SimpleAlertView::instance = nullptr;
Handle<SimpleAlertView> SimpleAlertView::held;

void SimpleAlertView::Awake() { instance = this; }

void SimpleAlertView::OnDestroy() {
  // The check keeps the registration of a toast that woke later, when an older one is destroyed
  // after it.
  if (instance == this) instance = nullptr;
}

// Prefers the toast that has woken. The fallback lets Show reach one that was built but has not
// run Awake yet.
SimpleAlertView* SimpleAlertView::Find() { return instance ? instance : held.Get(); }

void SimpleAlertView::Show(float showDuration, std::string_view message, bool notFromMainThread, bool isErr) {
  log::Info("SimpleAlertView  show  {}", message);
  // This branch returns before Find, the icon and the sound, so such a call touches no scene
  // object here. The view is copied into a string because the text is shown later, when the
  // caller's buffer may be gone.
  if (notFromMainThread) {
    cache.Put(std::string(message), showDuration);
    return;
  }
  SimpleAlertView* toast = Find();
  if (!toast) return;
  if (ui::Image* picture = toast->icon.Get()) {
    picture->sprite = isErr ? toast->err : toast->ok;
    picture->color = isErr ? ui::theme::kDanger : ui::theme::kSuccess;
  }
  SoundController::PlaySound(SoundController::SoundType::AlertPopup);
  toast->Play(showDuration, message);
}

void SimpleAlertView::ShowCache() {
  // Passing false for notFromMainThread matters: true would put the entry straight back into the
  // holder instead of showing it.
  if (auto entry = cache.Take()) Show(entry->duration, entry->message, false, true);
}

void SimpleAlertView::Hide() {
  log::Info("SimpleAlertView  hide  ");
  if (SimpleAlertView* toast = Find()) toast->gameObject().SetActive(false);
}

SimpleAlertView& SimpleAlertView::Build(GameObject& canvas) {
  constexpr float kIcon = 72;
  auto& toast = BuildToast<SimpleAlertView>(canvas, "SimpleAlertView", {0, 420}, {860, 150}, kIcon);
  ui::Image& picture = ui::UiFactory::CreatePanel(toast.gameObject(), "Icon", Color::White(), kIcon / 2, {0, 0.5f},
                                                  {ui::theme::kSpaceLarge + kIcon / 2, 0}, {kIcon, kIcon});
  // The icon is decoration, so it is kept from catching pointer events.
  picture.raycastTarget = false;
  toast.icon = &picture;
  // From here Find can return the toast, even before its Awake has set the instance.
  held = &toast;
  return toast;
}

} // namespace qb
