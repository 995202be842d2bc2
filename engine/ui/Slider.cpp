// Slider value, pointer tracking and visuals.
#include "engine/ui/Slider.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace qb::ui {

float Slider::normalizedValue() const {
  // An empty or reversed range reads as 0 instead of dividing by zero or a negative span.
  if (maxValue <= minValue) return 0;
  return (value_ - minValue) / (maxValue - minValue);
}

void Slider::Set(float value, bool sendCallback) {
  // std::clamp needs its bounds in order, so limits set the wrong way round are swapped here.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  value = std::clamp(value, lo, hi);
  // Rounding before the comparison means that dragging within one whole number raises no further
  // callbacks.
  if (wholeNumbers) value = std::round(value);
  if (value == value_) return;
  value_ = value;
  // The visuals move before listeners run, so a callback sees fill and handle at the new value.
  UpdateVisuals();
  if (sendCallback) onValueChanged.Raise(value_);
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (RectTransform* fill = fillRect.Get()) fill->SetAnchors({0, 0}, {t, 1});
  if (RectTransform* handle = handleRect.Get()) {
    handle->SetAnchors({t, 0.5f}, {t, 0.5f});
  }
}

void Slider::SetFromPointer(Vector2 screen) {
  auto* rect = gameObject().GetComponent<RectTransform>();
  if (!rect || !IsInteractable()) return;
  const float width = rect->size().x;
  if (width <= 0) return;
  // Dragging past either end holds the value at that limit. A quarter of the way along a range of
  // 0 to 10 gives 2.5, which Set turns into 3 for whole numbers.
  const float t = std::clamp(rect->ScreenToRectPoint(screen).x / width, 0.f, 1.f);
  SetValue(minValue + t * (maxValue - minValue));
}

void Slider::OnPointerDown(const PointerEventData& event) {
  // The base class records the press for the tint before the value jumps to the pointer.
  Selectable::OnPointerDown(event);
  SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEventData& event) { SetFromPointer(event.position); }

} // namespace qb::ui
