// The fit of the reference canvas into a window: uniform scale, centred, black bars on the two spare sides. Maps
// window coordinates to canvas coordinates and back (input events arrive in window pixels).
#pragma once

#include "engine/render/Affine2.h"
#include "engine/render/RectF.h"
#include "engine/render/Vec2.h"

namespace qb {

class Letterbox {
public:
  Letterbox(Vec2 canvasSize, Vec2 windowSize);

  float Scale() const { return scale_; }
  // The canvas's area in window pixels.
  RectF Viewport() const { return viewport_; }
  Vec2 WindowToCanvas(Vec2 window) const;
  Vec2 CanvasToWindow(Vec2 canvas) const;
  Affine2 CanvasToWindowMap() const { return Affine2::ScaleOffset(scale_, scale_, viewport_.x, viewport_.y); }
  // Whether a window point lies on the canvas (not on a bar).
  bool OnCanvas(Vec2 window) const { return viewport_.Contains(window); }

private:
  float scale_ = 1;
  RectF viewport_;
};

} // namespace qb
