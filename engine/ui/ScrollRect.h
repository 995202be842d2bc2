// A vertical scroll view: `content` (anchored to the viewport's top, as tall as it needs) moves up and down inside
// `viewport` when dragged or wheeled, with inertia after a drag, and never beyond its ends. The vertical
// normalised position is 1 at the top and 0 at the bottom; onValueChanged reports it (x is always 0).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/core/Vector2.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"

namespace qb::ui {

class ScrollRect : public Component, public IDragHandler, public IScrollHandler, public IPointerDownHandler {
public:
  Handle<RectTransform> content;
  Handle<RectTransform> viewport;  // unset: this object's rect
  bool inertia = true;
  // The fraction of velocity kept after one second.
  float decelerationRate = 0.135f;
  float scrollSensitivity = 90;  // canvas units per wheel notch
  Signal<Vector2> onValueChanged;

  // How far the content's top has moved above the viewport's top (0 at the top).
  float scrollOffset();
  void SetScrollOffset(float offset);
  float verticalNormalizedPosition();
  void SetVerticalNormalizedPosition(float value);
  float viewportHeight();
  float contentHeight();
  void StopMovement() { velocity_ = 0; }

  void OnPointerDown(const PointerEventData& event) override;
  void OnBeginDrag(const PointerEventData& event) override;
  void OnDrag(const PointerEventData& event) override;
  void OnEndDrag(const PointerEventData& event) override;
  void OnScroll(const PointerEventData& event) override;

protected:
  void LateUpdate() override;

private:
  RectTransform* ViewportRect();

  float velocity_ = 0;
  bool dragging_ = false;
  float dragStartOffset_ = 0;
  float lastFrameOffset_ = 0;
};

} // namespace qb::ui
