// A pressable control: onClick is raised by a click (press and release on it without dragging) while interactable.
#pragma once

#include "engine/core/Signal.h"
#include "engine/ui/Selectable.h"

namespace qb::ui {

class Button : public Selectable, public IPointerClickHandler {
public:
  Signal<> onClick;

  void OnPointerClick(const PointerEventData& event) override;
};

} // namespace qb::ui
