// Toggles: flipping, notifying, and their group's rules.
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

namespace qb::ui {

ToggleGroup* Toggle::group() const { return group_.Get(); }

// Leaves the old group first, so that group no longer lists the toggle. A disabled toggle only
// stores the handle here; OnEnable does the joining later.
void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get(); old && old != group) old->UnregisterToggle(*this);
  group_ = Handle<ToggleGroup>(group);
  if (group && isActiveAndEnabled()) {
    group->RegisterToggle(*this);
    if (isOn_ && group->isActiveAndEnabled()) group->NotifyToggleOn(*this);
  }
}

void Toggle::OnEnable() {
  if (ToggleGroup* g = group_.Get()) {
    // Registering comes first, so the group already counts this toggle as on while NotifyToggleOn
    // switches the others off.
    g->RegisterToggle(*this);
    if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(*this);
  }
  ShowGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // group_ keeps its handle, so OnEnable can rejoin, at the end of the group's order.
  if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(*this);
}

void Toggle::Set(bool value, bool sendCallback) {
  if (value == isOn_) return;
  // Stored before the group is asked, because AnyTogglesOn reads it. Switching off the only toggle
  // that is on finds none left, so the value returns to true and true is raised.
  isOn_ = value;
  ToggleGroup* g = group_.Get();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    // Turning on turns the others off; the last one on cannot go off unless the group allows it.
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(*this, sendCallback);
    }
  }
  ShowGraphic();
  if (sendCallback) onValueChanged.Raise(isOn_);
}

void Toggle::ShowGraphic() {
  if (Graphic* mark = graphic.Get()) mark->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

} // namespace qb::ui
