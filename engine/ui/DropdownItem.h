// One row of an open drop-down list (or its backdrop, index -1): a click picks the option or closes the list.
#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/PointerHandlers.h"

namespace qb::ui {

class DropdownItem : public Component, public IPointerClickHandler {
public:
  Handle<Dropdown> owner;
  int index = -1;

  void OnPointerClick(const PointerEventData&) override {
    if (Dropdown* dropdown = owner.Get()) dropdown->Pick(index);
  }
};

} // namespace qb::ui
