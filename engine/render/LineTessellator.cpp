// Thick polyline tessellation with round caps and joins.
#include "engine/render/LineTessellator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Points closer than this (target units) are one point.
constexpr float kCoincident = 1e-3f;

Rgba8 Lerp(Rgba8 a, Rgba8 b, float t) {
  const auto mix = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

} // namespace

int LineTessellator::ArcSteps(float radius, float angle) const {
  const float magnitude = std::fabs(angle);
  // The largest step whose chord stays within the tolerance of the arc; at least quarter turns.
  float step = kPi / 2;
  if (radius > tolerance_) step = std::min(step, 2 * std::acos(1 - tolerance_ / radius));
  return std::max(1, static_cast<int>(std::ceil(magnitude / step)));
}

void LineTessellator::AppendFan(Vec2 center, Vec2 from, Vec2 to, float angle, int steps, Rgba8 color,
                                Mesh& mesh) const {
  const float delta = angle / static_cast<float>(steps);
  const float c = std::cos(delta);
  const float s = std::sin(delta);
  const int base = static_cast<int>(mesh.vertices.size());
  mesh.vertices.push_back({center, color, {}});
  Vec2 rim = from;
  mesh.vertices.push_back({center + rim, color, {}});
  for (int i = 1; i <= steps; ++i) {
    rim = {rim.x * c - rim.y * s, rim.x * s + rim.y * c};
    mesh.vertices.push_back({i == steps ? center + to : center + rim, color, {}});
    mesh.indices.insert(mesh.indices.end(), {base, base + i, base + i + 1});
  }
}

void LineTessellator::Append(const LineRenderer& line, const Affine2& worldToTarget, Mesh& mesh) {
  if (line.PositionCount() < 2) return;
  scratch_.clear();
  for (const Vector3& p : line.Positions()) scratch_.push_back(worldToTarget.Apply({p.x, p.y}));
  const float k = worldToTarget.LengthScale();
  AppendPolyline(scratch_, line.startWidth * k, line.endWidth * k, line.startColor.ToRgba8(),
                 line.endColor.ToRgba8(), mesh);
}

void LineTessellator::AppendPolyline(std::span<const Vec2> points, float startWidth, float endWidth,
                                     Rgba8 startColor, Rgba8 endColor, Mesh& mesh) {
  const std::size_t n = points.size();
  if (n < 2) return;
  const bool uniformWidth = startWidth == endWidth;
  const bool uniformColor = startColor == endColor;
  const float last = static_cast<float>(n - 1);
  const auto halfWidth = [&](std::size_t i) {
    return std::max(0.0f, uniformWidth ? startWidth * 0.5f : (startWidth + (endWidth - startWidth) * (i / last)) * 0.5f);
  };
  const auto colorAt = [&](std::size_t i) { return uniformColor ? startColor : Lerp(startColor, endColor, i / last); };

  // Fan steps per radian for a uniform width are computed once.
  const float uniformRadius = halfWidth(0);
  const int fullCircleSteps = ArcSteps(uniformRadius, 2 * kPi);
  const auto steps = [&](float radius, float angle) {
    if (uniformWidth) return std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / (2 * kPi) * fullCircleSteps)));
    return ArcSteps(radius, angle);
  };

  mesh.vertices.reserve(mesh.vertices.size() + n * 10);
  mesh.indices.reserve(mesh.indices.size() + n * 18);

  std::size_t previous = 0;
  Vec2 previousDirection;
  Vec2 previousNormal;
  bool haveSegment = false;
  for (std::size_t i = 1; i < n; ++i) {
    const Vec2 a = points[previous];
    const Vec2 b = points[i];
    const Vec2 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length <= kCoincident) continue;
    const Vec2 u = d * (1 / length);
    const Vec2 normal{-u.y, u.x};
    const float ha = halfWidth(previous);
    const float hb = halfWidth(i);
    const Rgba8 ca = colorAt(previous);
    const Rgba8 cb = colorAt(i);
    if (!haveSegment) {
      AppendFan(a, normal * ha, normal * -ha, kPi, steps(ha, kPi), ca, mesh); // start cap
    } else {
      const float cross = previousDirection.x * u.y - previousDirection.y * u.x;
      const float dot = previousDirection.x * u.x + previousDirection.y * u.y;
      const float angle = std::atan2(cross, dot);
      // The gap opens on the side away from the turn; the inner side is covered by the two quads.
      if (std::fabs(angle) > 1e-4f) {
        const float side = angle > 0 ? -ha : ha;
        AppendFan(a, previousNormal * side, normal * side, angle, steps(ha, angle), ca, mesh);
      }
    }
    const int base = static_cast<int>(mesh.vertices.size());
    mesh.vertices.push_back({a + normal * ha, ca, {}});
    mesh.vertices.push_back({b + normal * hb, cb, {}});
    mesh.vertices.push_back({b - normal * hb, cb, {}});
    mesh.vertices.push_back({a - normal * ha, ca, {}});
    mesh.vertices.push_back({a, ca, {}});
    mesh.vertices.push_back({b, cb, {}});
    // Split along the centre line: the fans meet the quad at the centre points, and a vertex in the middle of
    // a neighbour's edge (a T-junction) leaves a seam of unlit pixels on rasterisers that snap to pixels.
    mesh.indices.insert(mesh.indices.end(), {base + 4, base, base + 1, base + 4, base + 1, base + 5, base + 4,
                                             base + 5, base + 2, base + 4, base + 2, base + 3});
    previous = i;
    previousDirection = u;
    previousNormal = normal;
    haveSegment = true;
  }
  if (!haveSegment) {
    // Every point coincides: a dot as wide as the line.
    const float h = halfWidth(0);
    AppendFan(points[0], {h, 0}, {h, 0}, 2 * kPi, steps(h, 2 * kPi), colorAt(0), mesh);
    return;
  }
  const float h = halfWidth(previous);
  AppendFan(points[previous], previousNormal * -h, previousNormal * h, kPi, steps(h, kPi), colorAt(previous),
            mesh); // end cap
}

} // namespace qb
