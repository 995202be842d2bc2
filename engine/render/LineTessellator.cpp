// Thick polyline tessellation with round caps and joins.
#include "engine/render/LineTessellator.h"

#include "engine/render/Polyline.h"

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

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float lengthSquared = d.x * d.x + d.y * d.y;
  if (lengthSquared <= 0) return (p - a).Length();
  const float t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSquared, 0.0f, 1.0f);
  return (p - (a + d * t)).Length();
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
                                Rgba8 color, Mesh& mesh) {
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
  if (inner > 0 && !fringe) {
    for (int i = 0; i < steps; ++i) solid_.insert(solid_.end(), {base, base + 1 + i, base + 2 + i});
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
  if (inner > 0) {
    // With a fringe each solid wedge starts a quarter feather behind the centre, so neighbouring wedges overlap
    // instead of sharing a radial edge (whose pixels some rasterisers give to neither wedge).
    const float reach = feather_ * 0.25f;
    for (int i = 0; i < steps; ++i) {
      const int p0 = base + 1 + i;
      const Vec2 mid = (mesh.vertices[static_cast<std::size_t>(p0)].position +
                        mesh.vertices[static_cast<std::size_t>(p0 + 1)].position) * 0.5f - center;
      const float length = mid.Length();
      const int apex = static_cast<int>(mesh.vertices.size());
      mesh.vertices.push_back({length > 1e-6f ? center - mid * (reach / length) : center, color, {}});
      solid_.insert(solid_.end(), {apex, p0, p0 + 1});
    }
  }
}

void LineTessellator::Append(const LineRenderer& line, const Affine2& worldToTarget, Mesh& mesh) {
  if (line.PositionCount() < 2) return;
  scratch_.clear();
  const Polyline p = AppendMapped(line, worldToTarget, scratch_);
  AppendPolyline(scratch_, p.startWidth, p.endWidth, p.startColor, p.endColor, mesh);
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
  solid_.clear();

  // The distinct points: closer ones are one point. On a line of one width and colour, a point within 0.4 of the
  // tolerance of the chord between its neighbours is left out (never two in a row, so each left-out point
  // is that close to the segment drawn in its place): nearly straight runs draw with fewer segments.
  kept_.clear();
  const bool mergeStraight = uniformWidth && uniformColor;
  const float straight = tolerance_ * 0.4f;
  bool merged = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!kept_.empty() && (points[i] - points[kept_.back()]).Length() <= kCoincident) continue;
    if (mergeStraight && !merged && kept_.size() >= 2 &&
        DistanceToSegment(points[kept_.back()], points[kept_[kept_.size() - 2]], points[i]) <= straight) {
      kept_.back() = i;
      merged = true;
      continue;
    }
    kept_.push_back(i);
    merged = false;
  }
  const std::size_t m = kept_.size();
  if (m < 2) {
    // Every point coincides: a dot as wide as the line.
    fan(points[0], {1, 0}, {1, 0}, 2 * kPi, halfWidth(0), colorAt(0));
    mesh.indices.insert(mesh.indices.end(), solid_.begin(), solid_.end());
    return;
  }
  const auto segment = [&](std::size_t s, Vec2& u, float& length) {
    const Vec2 d = points[kept_[s + 1]] - points[kept_[s]];
    length = d.Length();
    u = d * (1 / length);
  };

  // A gentle turn needs no fan: the two quads share their corners on the bisector, at the line's radius from the
  // point, when that chord stays within the tolerance of the round join and the shared corners do not fold either
  // quad. A sharper turn ends each quad square to its own segment and fills the outer gap with a fan.
  Vec2 u;
  float length = 0;
  segment(0, u, length);
  Vec2 normal{-u.y, u.x};
  Vec2 startOffset = normal;
  float joinAngle = 0;
  Vec2 previousNormal;
  for (std::size_t s = 0; s + 1 < m; ++s) {
    const std::size_t ia0 = kept_[s], ib0 = kept_[s + 1];
    const Vec2 a = points[ia0];
    const Vec2 b = points[ib0];
    const float ha = halfWidth(ia0);
    const float hb = halfWidth(ib0);
    const Rgba8 ca = colorAt(ia0);
    const Rgba8 cb = colorAt(ib0);
    if (s == 0) {
      fan(a, normal, normal * -1.0f, kPi, ha, ca); // start cap
    } else if (joinAngle != 0) {
      // The gap opens on the side away from the turn; the inner side is covered by the two quads.
      const float side = joinAngle > 0 ? -1.0f : 1.0f;
      fan(a, previousNormal * side, normal * side, joinAngle, ha, ca);
    }
    Vec2 endOffset = normal;
    Vec2 nextU;
    float nextLength = 0;
    joinAngle = 0;
    Vec2 nextStart;
    if (s + 2 < m) {
      segment(s + 1, nextU, nextLength);
      const Vec2 nextNormal{-nextU.y, nextU.x};
      nextStart = nextNormal;
      const float angle = std::atan2(u.x * nextU.y - u.y * nextU.x, u.x * nextU.x + u.y * nextU.y);
      const float half = std::fabs(angle) * 0.5f;
      if (half < kPi / 4 && outer(hb) * (1 - std::cos(half)) <= tolerance_ &&
          outer(hb) * std::tan(half) <= 0.5f * std::min(length, nextLength)) {
        const Vec2 bisector = normal + nextNormal;
        endOffset = nextStart = bisector * (1 / bisector.Length());
      } else if (std::fabs(angle) > 1e-4f) {
        joinAngle = angle;
      }
    }
    const float ia = inner(ha), ib = inner(hb);
    // With a fringe, the solid quad reaches a quarter feather past both ends: such rasterisers give a pixel whose
    // centre lies exactly on the edge two triangles share to neither, and the overlap leaves no such edge between
    // this quad and the next quad, fan or cap. It stays well inside the fringe (opaque overlap is invisible).
    const Vec2 reach = u * (feather_ * 0.25f);
    const Vec2 sa = a - reach, sb = b + reach;
    const int base = static_cast<int>(mesh.vertices.size());
    mesh.vertices.push_back({sa + startOffset * ia, ca, {}});
    mesh.vertices.push_back({sb + endOffset * ib, cb, {}});
    mesh.vertices.push_back({sb - endOffset * ib, cb, {}});
    mesh.vertices.push_back({sa - startOffset * ia, ca, {}});
    mesh.vertices.push_back({sa, ca, {}});
    mesh.vertices.push_back({sb, cb, {}});
    // Split along the centre line, so the two halves meet the fans and caps at the centre points.
    solid_.insert(solid_.end(), {base + 4, base, base + 1, base + 4, base + 1, base + 5, base + 4, base + 5, base + 2,
                                 base + 4, base + 2, base + 3});
    if (feather_ > 0) {
      const float oa = outer(ha), ob = outer(hb);
      const Rgba8 clearA{ca.r, ca.g, ca.b, 0};
      const Rgba8 clearB{cb.r, cb.g, cb.b, 0};
      const int f = static_cast<int>(mesh.vertices.size());
      mesh.vertices.push_back({a + startOffset * ia, ca, {}});
      mesh.vertices.push_back({b + endOffset * ib, cb, {}});
      mesh.vertices.push_back({b - endOffset * ib, cb, {}});
      mesh.vertices.push_back({a - startOffset * ia, ca, {}});
      mesh.vertices.push_back({a + startOffset * oa, clearA, {}});
      mesh.vertices.push_back({b + endOffset * ob, clearB, {}});
      mesh.vertices.push_back({b - endOffset * ob, clearB, {}});
      mesh.vertices.push_back({a - startOffset * oa, clearA, {}});
      mesh.indices.insert(mesh.indices.end(), {f, f + 4, f + 5, f, f + 5, f + 1, f + 3, f + 2, f + 6, f + 3, f + 6,
                                               f + 7});
      // A strip a feather wide over the centre line: the pixels on the edge the two halves share lie inside it.
      // Overlap is invisible (opaque).
      const float strip = std::min({ia, ib, feather_ * 0.5f});
      if (strip > 0) {
        const int s0 = static_cast<int>(mesh.vertices.size());
        mesh.vertices.push_back({sa + normal * strip, ca, {}});
        mesh.vertices.push_back({sb + normal * strip, cb, {}});
        mesh.vertices.push_back({sb - normal * strip, cb, {}});
        mesh.vertices.push_back({sa - normal * strip, ca, {}});
        solid_.insert(solid_.end(), {s0, s0 + 1, s0 + 2, s0, s0 + 2, s0 + 3});
      }
    }
    if (s + 2 < m) {
      previousNormal = normal;
      u = nextU;
      length = nextLength;
      normal = {-u.y, u.x};
      startOffset = nextStart;
    }
  }
  fan(points[kept_[m - 1]], normal * -1.0f, normal, kPi, halfWidth(kept_[m - 1]), colorAt(kept_[m - 1])); // end cap
  mesh.indices.insert(mesh.indices.end(), solid_.begin(), solid_.end());
}

} // namespace qb
