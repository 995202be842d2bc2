// Anchored placement of user-interface rectangles, cached against the parent's size.
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace qb::ui {

// Computes a rectangle's size and local position from its anchors, pivot and offsets, and converts
// between its own space and the screen. Setters store values and mark the cache invalid; the work
// happens in Refresh, which the size, position and screen queries run first. Refresh brings the
// parent up to date before the child, then writes the result into the object's local position.
void RectTransform::SetAnchorMin(Vector2 v) { anchorMin_ = v; Invalidate(); }
void RectTransform::SetAnchorMax(Vector2 v) { anchorMax_ = v; Invalidate(); }
void RectTransform::SetAnchors(Vector2 min, Vector2 max) { anchorMin_ = min; anchorMax_ = max; Invalidate(); }
void RectTransform::SetPivot(Vector2 v) { pivot_ = v; Invalidate(); }
void RectTransform::SetSizeDelta(Vector2 v) { sizeDelta_ = v; Invalidate(); }

void RectTransform::SetAnchoredPosition(Vector2 v) {
  Refresh(); // adopt any local-position move first, so it is not applied on top of this one
  anchoredPosition_ = v;
  Invalidate();
}

Vector2 RectTransform::anchoredPosition() {
  Refresh();
  return anchoredPosition_;
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
  anchorMin_ = anchorMax_ = anchor;
  pivot_ = pivot;
  sizeDelta_ = size;
  anchoredPosition_ = position;
  Invalidate();
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  pivot_ = {0.5f, 0.5f};
  // Insets left 10 and right 30 in a parent 200 wide give a size delta of -40, so a width of 160,
  // and an offset of -10. The rect then spans 10 to 170.
  sizeDelta_ = {-(left + right), -(bottom + top)};
  anchoredPosition_ = {(left - right) / 2, (bottom - top) / 2};
  Invalidate();
}

void RectTransform::Refresh() {
  GameObject& object = gameObject();
  GameObject* parentObject = object.parent();
  RectTransform* parent = parentObject ? parentObject->GetComponent<RectTransform>() : nullptr;
  // The parent must be current before its stamp and size are read, so a query on a deep child
  // walks up the chain.
  if (parent) parent->Refresh();
  const std::uint64_t parentStamp = parent ? parent->stamp_ : 0;
  const Vector3 local = object.localPosition();
  if (valid_ && parent == cachedParent_ && parentStamp == parentStamp_ && local == writtenLocal_) return;

  // Someone moved the object itself (a tween of its local position): that move becomes the anchored position's.
  if (placed_ && parent == cachedParent_ && !(local == writtenLocal_))
    anchoredPosition_ += Vector2{local.x - writtenLocal_.x, local.y - writtenLocal_.y};

  Vector2 parentSize;
  Vector2 parentPivot{0.5f, 0.5f};
  Vector2 size;
  // Starting from the current local position keeps its z, since the code below sets x and y only.
  Vector3 placed = local;
  const Canvas* canvas = parent ? nullptr : object.GetComponent<Canvas>();
  if (canvas) {
    // A root canvas covers the reference canvas; its local position puts world (0, 0) at the bottom-left corner.
    size = canvas->referenceResolution;
    placed.x = size.x * pivot_.x;
    placed.y = size.y * pivot_.y;
  } else {
    if (parent) {
      parentSize = parent->size_;
      parentPivot = parent->pivot_;
    }
    // Anchors spanning half of a parent 400 wide with a size delta of 20 give 220. With both
    // anchors at one point the size is the delta alone.
    size = {(anchorMax_.x - anchorMin_.x) * parentSize.x + sizeDelta_.x,
            (anchorMax_.y - anchorMin_.y) * parentSize.y + sizeDelta_.y};
    // The anchor reference point (the anchors' span interpolated by the pivot), in the parent's pivot space.
    const float refX = (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x - parentPivot.x) * parentSize.x;
    const float refY = (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y - parentPivot.y) * parentSize.y;
    // With both anchors at x = 1 and a centred pivot in a parent 400 wide, refX is (1 - 0.5) * 400
    // = 200, the parent's right edge.
    placed.x = refX + anchoredPosition_.x;
    placed.y = refY + anchoredPosition_.y;
  }
  if (!(size == size_)) ++stamp_;
  size_ = size;
  if (!(placed == local)) object.SetLocalPosition(placed);
  // Must record exactly what was written, or the next Refresh would take the difference for an
  // outside move.
  writtenLocal_ = placed;
  cachedParent_ = parent;
  parentStamp_ = parentStamp;
  placed_ = true;
  valid_ = true;
}

Vector2 RectTransform::size() {
  Refresh();
  return size_;
}

std::array<Vector2, 4> RectTransform::ScreenCorners() {
  Refresh();
  // Corners are relative to the pivot: size (100, 50) with pivot (0.5, 1) runs from (-50, -50) to
  // (50, 0).
  const float x0 = -pivot_.x * size_.x;
  const float y0 = -pivot_.y * size_.y;
  const float x1 = x0 + size_.x;
  const float y1 = y0 + size_.y;
  const GameObject& object = gameObject();
  auto toScreen = [&](float x, float y) {
    const Vector3 w = object.TransformPoint({x, y, 0});
    return Vector2{w.x, kCanvasHeight - w.y};
  };
  return {toScreen(x0, y1), toScreen(x1, y1), toScreen(x1, y0), toScreen(x0, y0)};
}

RectF RectTransform::ScreenRect() {
  const auto c = ScreenCorners();
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  // Rotation or a negative scale can put any corner outermost, so the bounds come from all four.
  for (const Vector2& p : c) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

Vector2 RectTransform::ScreenToRectPoint(Vector2 screen) {
  Refresh();
  const Vector3 local = gameObject().InverseTransformPoint({screen.x, kCanvasHeight - screen.y, 0});
  // For height 50 and a centred pivot, local y 25 is the top edge and gives 0, while -25 gives 50.
  return {local.x + pivot_.x * size_.x, (1 - pivot_.y) * size_.y - local.y};
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) {
  const Vector2 p = ScreenToRectPoint(screen);
  // The right and bottom edges are excluded, so a point on the edge shared by two adjoining rects
  // hits just one of them.
  return p.x >= 0 && p.y >= 0 && p.x < size_.x && p.y < size_.y;
}

} // namespace qb::ui
