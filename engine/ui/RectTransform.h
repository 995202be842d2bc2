// The placement of a user-interface object inside its parent's rectangle: anchors (fractions of the parent, with
// (0, 0) its bottom-left corner), a pivot (a fraction of its own rectangle), the pivot's offset from the anchors,
// and the size beyond the anchors' span. Y grows upwards, as on the canvas.
//
// The object's local position (GameObject::localPosition) is kept equal to its pivot's offset from the parent's
// pivot, so moving either one moves the other: tweens may move the local position or the anchored position. The
// size and placement are cached and recomputed only when this rect, the local position or the parent's size changed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/RectF.h"

#include <array>
#include <cstdint>

namespace qb::ui {

class RectTransform : public Component {
public:
  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition();
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetSizeDelta(Vector2 v);
  // Anchors at one point with a fixed size, or stretched over the parent with insets (left, bottom, right, top).
  void Place(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot = {0.5f, 0.5f});
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // The rectangle's size, and its corners in the object's local space (relative to the pivot, y up).
  Vector2 size();
  // Corners in canvas (screen) units, y down: top-left, top-right, bottom-right, bottom-left, through every
  // ancestor's position, rotation and scale.
  std::array<Vector2, 4> ScreenCorners();
  // The axis-aligned bounds of the screen corners.
  RectF ScreenRect();
  // Whether a canvas point (y down) lies inside the rectangle, and the point in the rect's own space, measured
  // from its top-left corner, y down (what text layout and sliders use).
  bool ContainsScreenPoint(Vector2 screen);
  Vector2 ScreenToRectPoint(Vector2 screen);

  // The canvas height that turns world y (up) into screen y (down).
  static constexpr float kCanvasHeight = 1920;

private:
  void Refresh();
  void Invalidate() { valid_ = false; }

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100, 100};

  // Cache.
  bool valid_ = false;
  bool placed_ = false;               // the local position has been written at least once
  Vector2 size_;
  Vector3 writtenLocal_;              // the local position this rect last wrote
  const RectTransform* cachedParent_ = nullptr;
  std::uint64_t parentStamp_ = 0;
  std::uint64_t stamp_ = 1;           // grows whenever size_ changes, so children know to recompute
};

} // namespace qb::ui
