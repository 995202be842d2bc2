// A 2D affine map (x' = a x + c y + tx, y' = b x + d y + ty), used to place world-space lines on a target.
#pragma once

#include "engine/render/Vec2.h"

#include <cmath>

namespace qb {

struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr Affine2 Identity() { return {}; }
  static constexpr Affine2 ScaleOffset(float sx, float sy, float ox, float oy) { return {sx, 0, 0, sy, ox, oy}; }

  constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // How much lengths grow under the map (the square root of the area scale); line widths scale by it.
  float LengthScale() const { return std::sqrt(std::fabs(a * d - b * c)); }
  // this after other: p -> this(other(p)).
  constexpr Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
            b * o.tx + d * o.ty + ty};
  }
};

} // namespace qb
