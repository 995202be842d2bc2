// A set of toggles of which at most one is on. Without `allowSwitchOff`, one stays on: the only toggle that is on
// cannot be clicked off, and an enabled group with none on turns its first toggle on. Toggles belong to the group
// while they are enabled, in the order they joined.
#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace qb::ui {

class Toggle;

class ToggleGroup : public Component {
public:
  bool allowSwitchOff = false;

  // Turns every other toggle of the group off, raising their value-changed events when `sendCallback`.
  void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
  // The toggles that are on, in the group's order.
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  bool AnyTogglesOn() const;
  void SetAllTogglesOff(bool sendCallback = true);
  const std::vector<Toggle*>& Toggles() const { return toggles_; }

  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  // Without allowSwitchOff: one toggle on (the first that is on, else the first one).
  void EnsureValidState();

protected:
  void Start() override { EnsureValidState(); }
  void OnEnable() override { EnsureValidState(); }
  void OnDestroy() override;

private:
  std::vector<Toggle*> toggles_;
};

} // namespace qb::ui
