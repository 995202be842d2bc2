// A horizontal slider: a value between minValue and maxValue set by pressing or dragging along its rect. The fill
// rect's right anchor and the handle's anchors follow the normalised value.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace qb::ui {

class Slider : public Selectable, public IDragHandler {
public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Handle<RectTransform> fillRect;
  Handle<RectTransform> handleRect;
  Signal<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  float normalizedValue() const;

  void OnPointerDown(const PointerEventData& event) override;
  void OnDrag(const PointerEventData& event) override;

protected:
  void OnEnable() override { UpdateVisuals(); }

private:
  void Set(float value, bool sendCallback);
  void SetFromPointer(Vector2 screen);
  void UpdateVisuals();

  float value_ = 0;
};

} // namespace qb::ui
