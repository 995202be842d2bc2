// The base of controls: an `interactable` flag (also off when any canvas group above is not interactable) and a
// colour tint of the target graphic for the normal, pressed and disabled states.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandlers.h"

namespace qb::ui {

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
  bool interactable = true;
  Handle<Graphic> targetGraphic;
  Color normalColor = Color::White();
  Color pressedColor{0.86f, 0.86f, 0.86f, 1};
  Color disabledColor{0.82f, 0.82f, 0.82f, 1};

  // `interactable` and every canvas group above allowing interaction.
  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }

  void OnPointerDown(const PointerEventData& event) override;
  void OnPointerUp(const PointerEventData& event) override;

protected:
  void LateUpdate() override;
  void OnDisable() override;

private:
  bool pressed_ = false;
};

} // namespace qb::ui
