// Line renderers mapped into the render device's polylines.
#include "engine/render/Polyline.h"

namespace qb {

Polyline AppendMapped(const LineRenderer& line, const Affine2& worldToTarget, std::vector<Vec2>& points) {
  Polyline result;
  // Read before the points are pushed, so it indexes this line's first point: with 5 points
  // already in the list, first is 5 and the new run follows the earlier ones.
  result.first = static_cast<int>(points.size());
  result.count = line.PositionCount();
  for (const Vector3& p : line.Positions()) points.push_back(worldToTarget.Apply({p.x, p.y}));
  const float k = worldToTarget.LengthScale();
  result.startWidth = line.startWidth * k;
  result.endWidth = line.endWidth * k;
  result.startColor = line.startColor.ToRgba8();
  result.endColor = line.endColor.ToRgba8();
  return result;
}

} // namespace qb
