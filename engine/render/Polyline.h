// A thick polyline in target units, as the render device draws it: a run of `count` points starting at `first` in
// the batch's point list, round caps and joins, width and colour interpolated from the first point to the last.
#pragma once

#include "engine/render/Affine2.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Rgba8.h"
#include "engine/render/Vec2.h"

#include <vector>

namespace qb {

struct Polyline {
  int first = 0;
  int count = 0;
  float startWidth = 0;
  float endWidth = 0;
  Rgba8 startColor;
  Rgba8 endColor;

  bool Uniform() const { return startWidth == endWidth && startColor == endColor; }
};

// Appends the line's points, mapped into target units, to `points` and returns the polyline over them (widths
// scaled by the map's length scale).
Polyline AppendMapped(const LineRenderer& line, const Affine2& worldToTarget, std::vector<Vec2>& points);

} // namespace qb
