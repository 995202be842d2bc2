// An axis-aligned rectangle: left/top corner and size, in the drawing units of its target.
#pragma once

#include "engine/render/Vec2.h"

namespace qb {

struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  constexpr float Right() const { return x + width; }
  constexpr float Bottom() const { return y + height; }
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  friend constexpr bool operator==(const RectF&, const RectF&) = default;
};

} // namespace qb
