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

void LineTessellator::AppendFan(Vec2 center, Vec2 from, Vec2 to, float angle, int steps, float inner, float outer,
                                Rgba8 color, Mesh& mesh) const {
  const float delta = angle / static_cast<float>(steps);
  const float c = std::cos(delta);
  const float s = std::sin(delta);
  const bool fringe = outer > inner;
  const Rgba8 clear{color.r, color.g, color.b, 0};
  const int base = static_cast<int>(mesh.vertices.size());
  mesh.vertices.push_back({center, color, {}});
  // Rim k is vertex base + 1 + k (inner) and, with a fringe, base + 1 + (steps + 1) + k (outer).
  Vec2 dir = from;
  for (int i = 0; i <= steps; ++i) {
    const Vec2 d = i == steps ? to : dir;
    mesh.vertices.push_back({center + d * inner, color, {}});
    dir = {dir.x * c - dir.y * s, dir.x * s + dir.y * c};
  }
  if (inner > 0) {
    for (int i = 0; i < steps; ++i) mesh.indices.insert(mesh.indices.end(), {base, base + 1 + i, base + 2 + i});
  }
  if (!fringe) return;
  const int ring = base + 1 + steps + 1;
  dir = from;
  for (int i = 0; i <= steps; ++i) {
    const Vec2 d = i == steps ? to : dir;
    mesh.vertices.push_back({center + d * outer, clear, {}});
    dir = {dir.x * c - dir.y * s, dir.x * s + dir.y * c};
  }
  for (int i = 0; i < steps; ++i) {
    const int p0 = base + 1 + i;
    const int q0 = ring + i;
    mesh.indices.insert(mesh.indices.end(), {p0, q0, q0 + 1, p0, q0 + 1, p0 + 1});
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
  // The edge ramps from full coverage half a feather inside the true edge to none half a feather outside it. A
  // line thinner than the feather covers its pixels only partly: its alpha is scaled down by its width.
  const float halfFeather = feather_ * 0.5f;
  const auto inner = [&](float h) { return std::max(0.0f, h - halfFeather); };
  const auto outer = [&](float h) { return feather_ > 0 ? h + halfFeather : h; };
  const auto colorAt = [&](std::size_t i) {
    Rgba8 c = uniformColor ? startColor : Lerp(startColor, endColor, i / last);
    if (feather_ > 0) {
      const float h = halfWidth(i);
      if (h < halfFeather) c.a = static_cast<std::uint8_t>(std::lround(c.a * (h / halfFeather)));
    }
    return c;
  };

  // Fan steps per radian for a uniform width are computed once.
  const float uniformRadius = outer(halfWidth(0));
  const int fullCircleSteps = ArcSteps(uniformRadius, 2 * kPi);
  const auto steps = [&](float radius, float angle) {
    if (uniformWidth) return std::max(1, static_cast<int>(std::ceil(std::fabs(angle) / (2 * kPi) * fullCircleSteps)));
    return ArcSteps(radius, angle);
  };
  const auto fan = [&](Vec2 center, Vec2 from, Vec2 to, float angle, float h, Rgba8 color) {
    AppendFan(center, from, to, angle, steps(outer(h), angle), inner(h), outer(h), color, mesh);
  };

  mesh.vertices.reserve(mesh.vertices.size() + n * (feather_ > 0 ? 22 : 10));
  mesh.indices.reserve(mesh.indices.size() + n * (feather_ > 0 ? 36 : 18));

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
      fan(a, normal, normal * -1.0f, kPi, ha, ca); // start cap
    } else {
      const float cross = previousDirection.x * u.y - previousDirection.y * u.x;
      const float dot = previousDirection.x * u.x + previousDirection.y * u.y;
      const float angle = std::atan2(cross, dot);
      // The gap opens on the side away from the turn; the inner side is covered by the two quads.
      if (std::fabs(angle) > 1e-4f) {
        const float side = angle > 0 ? -1.0f : 1.0f;
        fan(a, previousNormal * side, normal * side, angle, ha, ca);
      }
    }
    const float ia = inner(ha), ib = inner(hb);
    const int base = static_cast<int>(mesh.vertices.size());
    mesh.vertices.push_back({a + normal * ia, ca, {}});
    mesh.vertices.push_back({b + normal * ib, cb, {}});
    mesh.vertices.push_back({b - normal * ib, cb, {}});
    mesh.vertices.push_back({a - normal * ia, ca, {}});
    mesh.vertices.push_back({a, ca, {}});
    mesh.vertices.push_back({b, cb, {}});
    // Split along the centre line: the fans meet the quad at the centre points, and a vertex in the middle of
    // a neighbour's edge (a T-junction) leaves a seam of unlit pixels on rasterisers that snap to pixels.
    mesh.indices.insert(mesh.indices.end(), {base + 4, base, base + 1, base + 4, base + 1, base + 5, base + 4,
                                             base + 5, base + 2, base + 4, base + 2, base + 3});
    if (feather_ > 0) {
      const float oa = outer(ha), ob = outer(hb);
      const Rgba8 clearA{ca.r, ca.g, ca.b, 0};
      const Rgba8 clearB{cb.r, cb.g, cb.b, 0};
      mesh.vertices.push_back({a + normal * oa, clearA, {}});
      mesh.vertices.push_back({b + normal * ob, clearB, {}});
      mesh.vertices.push_back({b - normal * ob, clearB, {}});
      mesh.vertices.push_back({a - normal * oa, clearA, {}});
      mesh.indices.insert(mesh.indices.end(), {base, base + 6, base + 7, base, base + 7, base + 1, base + 3, base + 2,
                                               base + 8, base + 3, base + 8, base + 9});
      // A thin strip over the centre line: such rasterisers also give a pixel whose centre lies exactly on the
      // edge the two halves share to neither; inside the strip it is no edge. Overlap is invisible (opaque).
      const float strip = std::min({ia, ib, feather_ * 0.25f});
      if (strip > 0) {
        const int s0 = static_cast<int>(mesh.vertices.size());
        mesh.vertices.push_back({a + normal * strip, ca, {}});
        mesh.vertices.push_back({b + normal * strip, cb, {}});
        mesh.vertices.push_back({b - normal * strip, cb, {}});
        mesh.vertices.push_back({a - normal * strip, ca, {}});
        mesh.indices.insert(mesh.indices.end(), {s0, s0 + 1, s0 + 2, s0, s0 + 2, s0 + 3});
      }
    }
    previous = i;
    previousDirection = u;
    previousNormal = normal;
    haveSegment = true;
  }
  if (!haveSegment) {
    // Every point coincides: a dot as wide as the line.
    fan(points[0], {1, 0}, {1, 0}, 2 * kPi, halfWidth(0), colorAt(0));
    return;
  }
  fan(points[previous], previousNormal * -1.0f, previousNormal, kPi, halfWidth(previous), colorAt(previous)); // end cap
}

} // namespace qb
