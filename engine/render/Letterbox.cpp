// Letter-box fit of the canvas into the window.
#include "engine/render/Letterbox.h"

#include <algorithm>

namespace qb {

// Fits the canvas into the window with one scale and one offset, which the two mappings apply and
// undo. When either has no area the scale stays 1, so WindowToCanvas does not divide by zero.
Letterbox::Letterbox(Vec2 canvasSize, Vec2 windowSize) {
  if (canvasSize.x <= 0 || canvasSize.y <= 0 || windowSize.x <= 0 || windowSize.y <= 0) {
    viewport_ = {0, 0, std::max(windowSize.x, 0.0f), std::max(windowSize.y, 0.0f)};
    return;
  }
  // The smaller ratio fits both ways: a 100x100 canvas in a 300x200 window gets scale 2 and bars
  // 50 wide at left and right.
  scale_ = std::min(windowSize.x / canvasSize.x, windowSize.y / canvasSize.y);
  const float width = canvasSize.x * scale_;
  const float height = canvasSize.y * scale_;
  viewport_ = {(windowSize.x - width) * 0.5f, (windowSize.y - height) * 0.5f, width, height};
}

Vec2 Letterbox::WindowToCanvas(Vec2 window) const {
  return {(window.x - viewport_.x) / scale_, (window.y - viewport_.y) / scale_};
}

Vec2 Letterbox::CanvasToWindow(Vec2 canvas) const {
  return {canvas.x * scale_ + viewport_.x, canvas.y * scale_ + viewport_.y};
}

} // namespace qb
