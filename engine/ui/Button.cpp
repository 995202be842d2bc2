// Buttons raise onClick on a click while interactable.
#include "engine/ui/Button.h"

namespace qb::ui {

void Button::OnPointerClick(const PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Raise();
}

} // namespace qb::ui
