// Scan conversion of anti-aliased thick polylines by distance to their segments.
#include "engine/render/StrokeRasterizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace qb {

namespace {

// Points closer than this (pixels) are one point.
constexpr float kCoincident = 1e-3f;
// Below this a direction component counts as zero (the error it leaves is far below a pixel at any radius drawn).
constexpr double kAxis = 1e-9;

bool Usable(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= StrokeRasterizer::kMaxCoordinate &&
         std::fabs(p.y) <= StrokeRasterizer::kMaxCoordinate;
}

// The half width drawn: at least half a pixel (thinner strokes are fainter instead), and bounded.
float DrawnRadius(float width) { return std::clamp(width * 0.5f, 0.5f, StrokeRasterizer::kMaxCoordinate); }

// x / 255 rounded, for 0 <= x <= 65535.
inline int Div255(int x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

} // namespace

PixelRect PixelRect::Intersect(const PixelRect& other) const {
  const int left = std::max(x, other.x);
  const int top = std::max(y, other.y);
  const int right = std::min(x + width, other.x + other.width);
  const int bottom = std::min(y + height, other.y + other.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

PixelRect PixelRect::Union(const PixelRect& other) const {
  if (other.Empty()) return *this;
  if (Empty()) return other;
  const int left = std::min(x, other.x);
  const int top = std::min(y, other.y);
  const int right = std::max(x + width, other.x + other.width);
  const int bottom = std::max(y + height, other.y + other.height);
  return {left, top, right - left, bottom - top};
}

// A segment from a along the unit direction u for `length` pixels (0: a disc at a), drawn `outer` pixels wide on
// either side of its centre line with full coverage out to `inner`. In double precision: pixels are measured from
// an end point that may lie far away.
struct StrokeRasterizer::Segment {
  double ax, ay;
  double ux, uy;
  double length;
  double outer;
  double inner;

  Segment(Vec2 from, Vec2 to, float radius) : ax(from.x), ay(from.y), outer(radius + 0.5), inner(radius - 0.5) {
    const double dx = static_cast<double>(to.x) - ax;
    const double dy = static_cast<double>(to.y) - ay;
    length = std::sqrt(dx * dx + dy * dy);
    ux = length > 0 ? dx / length : 1;
    uy = length > 0 ? dy / length : 0;
  }

  // The x range where the row through y lies within `reach` of the segment: empty when lo > hi. The shape is
  // convex, so the range is the hull of what the two end discs and the band between them give.
  void Span(double y, double reach, double& lo, double& hi) const {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    const auto disc = [&](double cx, double cy) {
      const double dy = y - cy;
      if (std::fabs(dy) > reach) return;
      const double h = std::sqrt(reach * reach - dy * dy);
      lo = std::min(lo, cx - h);
      hi = std::max(hi, cx + h);
    };
    disc(ax, ay);
    disc(ax + ux * length, ay + uy * length);
    // The band: 0 <= (p - a).u <= length and |(p - a).n| <= reach, for p = (a.x + X, y).
    const double Y = y - ay;
    double bandLo = -std::numeric_limits<double>::infinity();
    double bandHi = -bandLo;
    if (std::fabs(ux) > kAxis) {
      const double x0 = -Y * uy / ux;
      const double x1 = (length - Y * uy) / ux;
      bandLo = std::max(bandLo, std::min(x0, x1));
      bandHi = std::min(bandHi, std::max(x0, x1));
    } else if (Y * uy < 0 || Y * uy > length) {
      return;
    }
    if (std::fabs(uy) > kAxis) {
      const double x0 = (Y * ux - reach) / uy;
      const double x1 = (Y * ux + reach) / uy;
      bandLo = std::max(bandLo, std::min(x0, x1));
      bandHi = std::min(bandHi, std::max(x0, x1));
    } else if (std::fabs(Y * ux) > reach) {
      return;
    }
    if (bandLo > bandHi) return;
    lo = std::min(lo, ax + bandLo);
    hi = std::max(hi, ax + bandHi);
  }

  // Coverage (0 ... 255) of the pixel centred at (x, y): beside the segment the distance to its line, past either
  // end the distance to that end.
  int Coverage(double x, double y) const {
    const double px = x - ax;
    const double py = y - ay;
    const double along = px * ux + py * uy;
    double d;
    if (along <= 0) {
      d = std::sqrt(px * px + py * py);
    } else if (along >= length) {
      const double qx = px - ux * length, qy = py - uy * length;
      d = std::sqrt(qx * qx + qy * qy);
    } else {
      d = std::fabs(py * ux - px * uy);
    }
    const double c = outer - d;
    if (c <= 0) return 0;
    return c >= 1 ? 255 : static_cast<int>(c * 255 + 0.5);
  }
};

PixelRect StrokeRasterizer::Bounds(std::span<const Vec2> points, float width) {
  if (!(width > 0)) return {};
  float minX = std::numeric_limits<float>::infinity(), minY = minX;
  float maxX = -minX, maxY = -minX;
  int usable = 0;
  for (const Vec2 p : points) {
    if (!Usable(p)) continue;
    ++usable;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  if (usable < 2) return {};
  const float reach = DrawnRadius(width) + 0.5f;
  const int left = static_cast<int>(std::floor(minX - reach));
  const int top = static_cast<int>(std::floor(minY - reach));
  const int right = static_cast<int>(std::ceil(maxX + reach));
  const int bottom = static_cast<int>(std::ceil(maxY + reach));
  return {left, top, right - left, bottom - top};
}

void StrokeRasterizer::Draw(const PixelRegion& region, std::span<const Vec2> points, float width, Rgba8 color) {
  const PixelRect& area = region.area;
  if (area.Empty() || region.data == nullptr || !(width > 0)) return;
  const int alpha = static_cast<int>(std::lround(color.a * std::min(width, 1.0f)));
  if (alpha == 0) return;
  points_.clear();
  for (const Vec2 p : points)
    if (Usable(p)) points_.push_back(p);
  if (points_.size() < 2) return;

  const std::size_t cells = static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
  if (coverage_.size() < cells) coverage_.resize(cells, 0);
  if (rowFirst_.size() < static_cast<std::size_t>(area.height)) {
    rowFirst_.resize(static_cast<std::size_t>(area.height), INT_MAX);
    rowLast_.resize(static_cast<std::size_t>(area.height), INT_MIN);
  }
  firstRow_ = INT_MAX;
  lastRow_ = INT_MIN;

  const float radius = DrawnRadius(width);
  Vec2 from = points_[0];
  bool drawn = false;
  for (std::size_t i = 1; i < points_.size(); ++i) {
    if ((points_[i] - from).Length() <= kCoincident) continue;
    Cover(Segment(from, points_[i], radius), area);
    from = points_[i];
    drawn = true;
  }
  if (!drawn) Cover(Segment(from, from, radius), area); // a dot
  Composite(region, color, alpha);
}

void StrokeRasterizer::Cover(const Segment& s, const PixelRect& area) {
  const double by = s.ay + s.uy * s.length;
  // Rows whose centre lies within reach of the segment, inside the area.
  const int top = std::max(area.y, static_cast<int>(std::ceil(std::min(s.ay, by) - s.outer - 0.5)));
  const int bottom =
      std::min(area.y + area.height - 1, static_cast<int>(std::floor(std::max(s.ay, by) + s.outer - 0.5)));
  const int areaRight = area.x + area.width - 1;
  for (int y = top; y <= bottom; ++y) {
    const double cy = y + 0.5;
    double lo, hi;
    s.Span(cy, s.outer, lo, hi);
    if (lo > hi) continue;
    // Pixels whose centre lies in [lo, hi].
    const int x0 = static_cast<int>(std::max<double>(area.x, std::ceil(lo - 0.5)));
    const int x1 = static_cast<int>(std::min<double>(areaRight, std::floor(hi - 0.5)));
    if (x0 > x1) continue;
    // Full coverage where the centre lies within `inner`; the distance is needed only on the ramp either side.
    int i0 = x1 + 1, i1 = x1;
    if (s.inner > 0) {
      double innerLo, innerHi;
      s.Span(cy, s.inner, innerLo, innerHi);
      if (innerLo <= innerHi) {
        i0 = static_cast<int>(std::max<double>(x0, std::ceil(innerLo - 0.5)));
        i1 = static_cast<int>(std::min<double>(x1, std::floor(innerHi - 0.5)));
        if (i0 > i1) {
          i0 = x1 + 1;
          i1 = x1;
        }
      }
    }
    const std::size_t row = static_cast<std::size_t>(y - area.y);
    std::uint8_t* cells = coverage_.data() + row * static_cast<std::size_t>(area.width);
    const auto ramp = [&](int from, int to) {
      for (int x = from; x <= to; ++x) {
        std::uint8_t& cell = cells[x - area.x];
        if (cell == 255) continue;
        const int c = s.Coverage(x + 0.5, cy);
        if (c > cell) cell = static_cast<std::uint8_t>(c);
      }
    };
    if (i0 > i1) {
      ramp(x0, x1);
    } else {
      ramp(x0, i0 - 1);
      std::memset(cells + (i0 - area.x), 255, static_cast<std::size_t>(i1 - i0 + 1));
      ramp(i1 + 1, x1);
    }
    rowFirst_[row] = std::min(rowFirst_[row], x0);
    rowLast_[row] = std::max(rowLast_[row], x1);
    firstRow_ = std::min(firstRow_, y);
    lastRow_ = std::max(lastRow_, y);
  }
}

void StrokeRasterizer::Composite(const PixelRegion& region, Rgba8 color, int alpha) {
  const PixelRect& area = region.area;
  for (int y = firstRow_; y <= lastRow_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y - area.y);
    const int first = rowFirst_[row];
    const int last = rowLast_[row];
    rowFirst_[row] = INT_MAX;
    rowLast_[row] = INT_MIN;
    if (first > last) continue;
    std::uint8_t* cells = coverage_.data() + row * static_cast<std::size_t>(area.width);
    std::uint8_t* pixels = region.data + static_cast<std::ptrdiff_t>(row) * region.pitch;
    for (int i = first - area.x; i <= last - area.x; ++i) {
      const int c = cells[i];
      if (c == 0) continue;
      cells[i] = 0;
      const int a = alpha == 255 ? c : Div255(c * alpha);
      std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(i) * 4;
      if (a == 255) {
        p[0] = color.r, p[1] = color.g, p[2] = color.b, p[3] = 255;
        continue;
      }
      const int keep = 255 - a;
      p[0] = static_cast<std::uint8_t>(Div255(color.r * a + p[0] * keep));
      p[1] = static_cast<std::uint8_t>(Div255(color.g * a + p[1] * keep));
      p[2] = static_cast<std::uint8_t>(Div255(color.b * a + p[2] * keep));
      p[3] = static_cast<std::uint8_t>(a + Div255(p[3] * keep));
    }
  }
}

} // namespace qb
