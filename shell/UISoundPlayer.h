// Plays a sound when its control is shown, hidden or tapped (each optional), on the control's own object.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Connection.h"
#include "shell/SoundController.h"

namespace qb {

class UISoundPlayer : public Component {
public:
  bool enableSound = false;
  SoundController::SoundType enableSoundType = SoundController::SoundType::WindowShow;
  bool disableSound = false;
  SoundController::SoundType disableSoundType = SoundController::SoundType::WindowHide;
  bool clickSound = false;
  SoundController::SoundType clickSoundType = SoundController::SoundType::ButtonConfirm;

protected:
  // Listens to the taps of the button or toggle on the same object.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

private:
  void OnTapped();
  Connection tap_;
};

} // namespace qb
