// The one-on rule of toggle groups.
#include "engine/ui/ToggleGroup.h"

#include "engine/ui/Toggle.h"

#include <algorithm>

namespace qb::ui {

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  // Joining again keeps the first position, so SetGroup and OnEnable may both register.
  if (std::find(toggles_.begin(), toggles_.end(), &toggle) == toggles_.end()) toggles_.push_back(&toggle);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) { std::erase(toggles_, &toggle); }

// Unless allowSwitchOff is set, the given toggle must already be on and registered: each toggle
// going off asks AnyTogglesOn, and would turn itself back on if none were found.
void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
  // Copy: a listener may change membership.
  const std::vector<Toggle*> toggles = toggles_;
  for (Toggle* other : toggles) {
    if (other == &toggle) continue;
    if (sendCallback) other->SetIsOn(false);
    else other->SetIsOnWithoutNotify(false);
  }
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (Toggle* toggle : toggles_)
    if (toggle->isOn()) on.push_back(toggle);
  return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (Toggle* toggle : toggles_)
    if (toggle->isOn()) return toggle;
  return nullptr;
}

bool ToggleGroup::AnyTogglesOn() const { return GetFirstActiveToggle() != nullptr; }

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool old = allowSwitchOff;
  // Lifted during the loop; otherwise the last toggle to go off would find none on and turn itself
  // on again.
  allowSwitchOff = true;
  const std::vector<Toggle*> toggles = toggles_;
  for (Toggle* toggle : toggles) {
    if (sendCallback) toggle->SetIsOn(false);
    else toggle->SetIsOnWithoutNotify(false);
  }
  allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  if (allowSwitchOff || toggles_.empty()) return;
  Toggle* first = GetFirstActiveToggle();
  if (!first) {
    toggles_.front()->SetIsOn(true);
    return;
  }
  // With the second and third toggles on, the second stays and the third goes off, raising its
  // event.
  NotifyToggleOn(*first);
}

void ToggleGroup::OnDestroy() {
  // Registered toggles drop their handle, so they no longer consult or leave this group.
  for (Toggle* toggle : toggles_) toggle->group_ = nullptr;
  toggles_.clear();
}

} // namespace qb::ui
