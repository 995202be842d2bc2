// Interactability and state tint of controls.
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace qb::ui {

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  // The walk starts at the control's own object and goes up to the root; groups that are disabled
  // or inactive have no say.
  for (const GameObject* object = &gameObject(); object; object = object->parent()) {
    const CanvasGroup* group = object->GetComponent<CanvasGroup>();
    if (group && group->isActiveAndEnabled() && !group->interactable) return false;
  }
  return true;
}

void Selectable::OnPointerDown(const PointerEventData&) { pressed_ = IsInteractable(); }

void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }

// Without this, a control disabled in mid-press could come back still tinted as pressed.
void Selectable::OnDisable() { pressed_ = false; }

void Selectable::LateUpdate() {
  Graphic* graphic = targetGraphic.Get();
  if (!graphic) return;
  // Worked out anew every frame, so a change in a group above shows without any notice. Disabled
  // wins over pressed.
  graphic->tint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

} // namespace qb::ui
