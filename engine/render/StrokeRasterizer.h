// Anti-aliased thick polylines drawn straight into CPU-side pixels (the render device's path for targets that live
// in memory). A pixel's coverage comes from the distance d of its centre to the stroke's path: clamp(r + 1/2 - d,
// 0, 1) for a half width r, i.e. a one-pixel ramp centred on the true edge, so caps and joins are exactly round and
// no pixel falls between two pieces. A stroke's coverage is gathered over all its segments first (a pixel takes the
// largest) and composited once, so a translucent stroke does not darken where its segments overlap.
//
// Target units are pixels: pixel (x, y) covers [x, x + 1) x [y, y + 1), its centre at (x + 0.5, y + 0.5).
// A stroke thinner than one pixel is drawn one pixel wide and fainter by its width. Points that are not numbers or
// lie beyond kMaxCoordinate are dropped; points closer than 1/1000 pixel count as one; a stroke whose points all
// coincide is a dot; fewer than two points draw nothing. Blending is the device's: colour = source x a +
// destination x (1 - a), alpha = a + destination alpha x (1 - a), where a is coverage x the colour's alpha.
#pragma once

#include "engine/render/Rgba8.h"
#include "engine/render/Vec2.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qb {

// Whole pixels: columns x ... x + width - 1 and rows y ... y + height - 1.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  PixelRect Intersect(const PixelRect& other) const;
  // The smallest rectangle holding both; an empty one adds nothing.
  PixelRect Union(const PixelRect& other) const;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// RGBA8 pixels (straight alpha) holding the target's pixels in `area`: pixel (x, y) starts at
// data + (y - area.y) * pitch + (x - area.x) * 4. Drawing never touches pixels outside `area`.
struct PixelRegion {
  std::uint8_t* data = nullptr;
  int pitch = 0;
  PixelRect area;
};

class StrokeRasterizer {
public:
  static constexpr float kMaxCoordinate = 1 << 20;

  // The pixels a stroke of these points and width can change (empty when it draws nothing).
  static PixelRect Bounds(std::span<const Vec2> points, float width);
  // Composites the stroke over the region's pixels.
  void Draw(const PixelRegion& region, std::span<const Vec2> points, float width, Rgba8 color);

private:
  struct Segment;
  void Cover(const Segment& segment, const PixelRect& area);
  void Composite(const PixelRegion& region, Rgba8 color, int alpha);

  // Coverage (0 ... 255) of the region's pixels, all 0 between strokes; each row's touched columns and the touched
  // rows, so clearing and compositing visit only those.
  std::vector<std::uint8_t> coverage_;
  std::vector<int> rowFirst_;
  std::vector<int> rowLast_;
  int firstRow_ = 0;
  int lastRow_ = -1;
  std::vector<Vec2> points_;
};

} // namespace qb
