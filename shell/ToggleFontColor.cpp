// A toggle's state as colours.
#include "shell/ToggleFontColor.h"

namespace qb {

void ToggleFontColor::Awake() {
  // The event reports changes only; OnEnable applies the state the toggle already has when shown.
  if (ui::Toggle* watched = toggle.Get()) changed_ = watched->onValueChanged.Connect([this](bool on) { Apply(on); });
}

void ToggleFontColor::OnEnable() {
  if (ui::Toggle* watched = toggle.Get()) Apply(watched->isOn());
}

void ToggleFontColor::Apply(bool on) {
  for (const ColorTarget& target : targets) {
    const Color color = on ? target.onColor : target.offColor;
    // The image and label are independent: a target may have either, both or neither, and an empty
    // handle is skipped.
    if (ui::Image* image = target.imageTarget.Get()) image->color = color;
    if (ui::Label* label = target.textTarget.Get()) label->color = color;
  }
}

} // namespace qb
