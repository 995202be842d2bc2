// An on/off control. A click flips it; onValueChanged is raised with the resulting value whenever a change is asked
// for, except through SetIsOnWithoutNotify. In a toggle group, turning one on turns the group's others off, and a
// group that does not allow switching off keeps one on: clicking the toggle that is on leaves it on and raises
// onValueChanged(true) again, which tab views use to refresh. `graphic` (the check mark) is shown while on.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ToggleGroup.h"

namespace qb::ui {

class Toggle : public Selectable, public IPointerClickHandler {
public:
  Signal<bool> onValueChanged;
  Handle<Graphic> graphic;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  ToggleGroup* group() const;
  // Joins a group (nullptr: leaves it). A toggle that is on turns the group's others off.
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(const PointerEventData& event) override;

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  friend class ToggleGroup;
  void Set(bool value, bool sendCallback);
  void ShowGraphic();

  bool isOn_ = false;
  Handle<ToggleGroup> group_;
};

} // namespace qb::ui
