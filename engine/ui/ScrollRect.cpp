// Vertical scrolling by drag, wheel and inertia, clamped to the content.
#include "engine/ui/ScrollRect.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace qb::ui {

RectTransform* ScrollRect::ViewportRect() {
  if (RectTransform* v = viewport.Get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

float ScrollRect::viewportHeight() {
  RectTransform* v = ViewportRect();
  return v ? v->size().y : 0;
}

float ScrollRect::contentHeight() {
  RectTransform* c = content.Get();
  return c ? c->size().y : 0;
}

float ScrollRect::scrollOffset() {
  RectTransform* c = content.Get();
  return c ? c->anchoredPosition().y : 0;
}

void ScrollRect::SetScrollOffset(float offset) {
  RectTransform* c = content.Get();
  if (!c) return;
  // Content shorter than the viewport gives a maximum of 0, which pins it to the top. With content
  // 1000 and viewport 600, a request for 900 ends at 400.
  const float max = std::max(0.f, contentHeight() - viewportHeight());
  offset = std::clamp(offset, 0.f, max);
  const Vector2 p = c->anchoredPosition();
  // Listeners hear only of real movement; pushing against an end raises nothing.
  if (p.y == offset) return;
  c->SetAnchoredPosition({p.x, offset});
  onValueChanged.Raise({0, verticalNormalizedPosition()});
}

float ScrollRect::verticalNormalizedPosition() {
  const float max = contentHeight() - viewportHeight();
  // Content that fits counts as being at the top, which also avoids dividing by zero.
  if (max <= 0) return 1;
  return 1 - std::clamp(scrollOffset(), 0.f, max) / max;
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
  const float max = std::max(0.f, contentHeight() - viewportHeight());
  SetScrollOffset((1 - std::clamp(value, 0.f, 1.f)) * max);
}

// A press catches a list that is still coasting.
void ScrollRect::OnPointerDown(const PointerEventData&) { velocity_ = 0; }

void ScrollRect::OnBeginDrag(const PointerEventData&) {
  dragging_ = true;
  velocity_ = 0;
  // OnDrag measures from this offset and the press position, not from the last event, so rounding
  // and clamping do not build up over a drag.
  dragStartOffset_ = scrollOffset();
  lastFrameOffset_ = dragStartOffset_;
}

void ScrollRect::OnDrag(const PointerEventData& event) {
  // Screen y grows downwards; dragging up moves the content up, which is a larger offset.
  const float offset = dragStartOffset_ + (event.pressPosition.y - event.position.y);
  SetScrollOffset(offset);
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
  dragging_ = false;
  if (!inertia) velocity_ = 0;
}

void ScrollRect::OnScroll(const PointerEventData& event) {
  velocity_ = 0;
  // A positive wheel delta lowers the offset, moving towards the top.
  SetScrollOffset(scrollOffset() - event.scrollDelta * scrollSensitivity);
}

void ScrollRect::LateUpdate() {
  const float dt = Engine::Current().Time().unscaledDeltaTime;
  // The drag branch divides by dt, so a frame without elapsed time is skipped.
  if (dt <= 0) return;
  if (dragging_) {
    // The fling speed follows the drag's movement per frame, smoothed over a few frames.
    const float offset = scrollOffset();
    // Moves the speed part of the way to this frame's speed: a fifth of the way at dt 0.02. The
    // cap at 1 keeps a long frame from overshooting it.
    velocity_ += ((offset - lastFrameOffset_) / dt - velocity_) * std::min(1.f, dt * 10);
    lastFrameOffset_ = offset;
    return;
  }
  if (velocity_ == 0) return;
  const float before = scrollOffset();
  SetScrollOffset(before + velocity_ * dt);
  // Raising the rate to dt makes the slowdown the same at any frame rate.
  velocity_ *= std::pow(decelerationRate, dt);
  // Coasting ends below one unit per second, or when clamping at an end left the offset unchanged.
  if (std::fabs(velocity_) < 1 || scrollOffset() == before) velocity_ = 0;
}

} // namespace qb::ui
