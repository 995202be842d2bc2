// Sounds of a control's appearance, disappearance and taps.
#include "shell/UISoundPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

namespace qb {

void UISoundPlayer::Awake() {
  // A button takes precedence: when the object has both controls, the toggle is not listened to.
  // For a toggle, switching on and switching off both count as taps.
  if (auto* button = gameObject().GetComponent<ui::Button>())
    tap_ = button->onClick.Connect([this] { OnTapped(); });
  else if (auto* toggle = gameObject().GetComponent<ui::Toggle>())
    tap_ = toggle->onValueChanged.Connect([this](bool) { OnTapped(); });
}

void UISoundPlayer::OnEnable() {
  if (enableSound) SoundController::PlaySound(enableSoundType);
}

void UISoundPlayer::OnDisable() {
  if (disableSound) SoundController::PlaySound(disableSoundType);
}

void UISoundPlayer::OnTapped() {
  // The connection made in Awake is not dropped in OnDisable, so this check keeps a disabled or
  // hidden component silent.
  if (clickSound && isActiveAndEnabled()) SoundController::PlaySound(clickSoundType);
}

} // namespace qb
