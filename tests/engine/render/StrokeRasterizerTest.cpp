// Coverage of the CPU stroke rasteriser on small cases: every pixel against the distance rule computed the slow way
// (each pixel's distance to every segment), pixels outside the region never touched, nothing outside Bounds, and
// anchored values (half coverage on an edge through pixel centres, thin strokes fainter, translucent strokes not
// darker where they overlap themselves, blending over an opaque picture).
#include "engine/render/StrokeRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qb {
namespace {

constexpr int kSize = 48;
constexpr std::uint8_t kGuard = 7; // the bytes of pixels outside the region

// In double precision, so far-off end points do not blur the reference.
double DistanceToSegment(double px, double py, Vec2 a, Vec2 b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0, 1.0) : 0;
  return std::hypot(px - (a.x + dx * t), py - (a.y + dy * t));
}

// The expected alpha of a black stroke of `width` along `path` (clean points) over a transparent pixel.
float ExpectedAlpha(const std::vector<Vec2>& path, float width, int x, int y) {
  double d = DistanceToSegment(x + 0.5, y + 0.5, path[0], path[0]);
  for (std::size_t i = 1; i < path.size(); ++i)
    d = std::min(d, DistanceToSegment(x + 0.5, y + 0.5, path[i - 1], path[i]));
  const double r = std::clamp(width / 2.0, 0.5, double(StrokeRasterizer::kMaxCoordinate));
  return static_cast<float>(std::clamp(r + 0.5 - d, 0.0, 1.0) * std::min(width, 1.0f) * 255);
}

// A kSize x kSize transparent picture of which `area` is the region drawn into; the rest holds kGuard.
struct Canvas {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kSize * kSize * 4, kGuard);
  PixelRegion region;

  explicit Canvas(PixelRect area) {
    for (int y = area.y; y < area.y + area.height; ++y)
      std::fill_n(pixels.begin() + (y * kSize + area.x) * 4, area.width * 4, 0);
    region = {pixels.data() + (area.y * kSize + area.x) * 4, kSize * 4, area};
  }
  const std::uint8_t* At(int x, int y) const { return pixels.data() + (y * kSize + x) * 4; }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct CoverageCase {
  const char* name;
  std::vector<Vec2> points; // as given to the rasteriser
  std::vector<Vec2> path;   // what it must draw
  float width;
  PixelRect area = {0, 0, kSize, kSize};
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class StrokeRasterizerCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(StrokeRasterizerCoverage, FollowsTheDistanceRuleInsideTheRegionOnly) {
  const CoverageCase& c = GetParam();
  Canvas canvas(c.area);
  StrokeRasterizer rasterizer;
  rasterizer.Draw(canvas.region, c.points, c.width, {0, 0, 0, 255});
  const PixelRect bounds = StrokeRasterizer::Bounds(c.points, c.width);
  int inked = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const std::uint8_t* p = canvas.At(x, y);
      if (!PixelRect{x, y, 1, 1}.Intersect(c.area).Empty()) {
        const float want = c.path.empty() ? 0 : ExpectedAlpha(c.path, c.width, x, y);
        EXPECT_NEAR(p[3], want, 1.0f) << c.name << " at " << x << "," << y;
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << c.name << " at " << x << "," << y;
        if (p[3] != 0) {
          ++inked;
          EXPECT_FALSE((PixelRect{x, y, 1, 1}.Intersect(bounds).Empty()))
              << c.name << ": outside Bounds " << x << "," << y;
        }
      } else {
        EXPECT_TRUE(p[0] == kGuard && p[1] == kGuard && p[2] == kGuard && p[3] == kGuard)
            << c.name << ": outside the region at " << x << "," << y;
      }
    }
  }
  if (!c.path.empty()) {
    EXPECT_GT(inked, 0) << c.name;
  }
  // The rasteriser leaves its coverage clean: the same stroke again over a fresh canvas gives the same pixels.
  Canvas again(c.area);
  rasterizer.Draw(again.region, c.points, c.width, {0, 0, 0, 255});
  EXPECT_EQ(again.pixels, canvas.pixels) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrokeRasterizerCoverage,
    ::testing::Values(
        CoverageCase{"horizontal", {{8, 20}, {40, 20}}, {{8, 20}, {40, 20}}, 5},
        CoverageCase{"vertical", {{20.3f, 6}, {20.3f, 41}}, {{20.3f, 6}, {20.3f, 41}}, 5},
        CoverageCase{"diagonal", {{6, 7}, {40, 38}}, {{6, 7}, {40, 38}}, 7},
        CoverageCase{"shallow diagonal", {{4, 20}, {44, 23}}, {{4, 20}, {44, 23}}, 3},
        CoverageCase{"turns and a hairpin",
                     {{6, 6}, {40, 10}, {30, 30}, {42, 31}, {8, 32}},
                     {{6, 6}, {40, 10}, {30, 30}, {42, 31}, {8, 32}},
                     4},
        CoverageCase{"dot", {{20.5f, 24}, {20.5f, 24}}, {{20.5f, 24}}, 9},
        CoverageCase{"width 1", {{5, 10.5f}, {30, 10.5f}, {40, 30}}, {{5, 10.5f}, {30, 10.5f}, {40, 30}}, 1},
        CoverageCase{"hairline fainter", {{5, 10}, {40, 33}}, {{5, 10}, {40, 33}}, 0.4f},
        CoverageCase{"width 20", {{12, 14}, {34, 30}}, {{12, 14}, {34, 30}}, 20},
        CoverageCase{"clipped at the target's edges", {{-10, 3}, {60, 45}}, {{-10, 3}, {60, 45}}, 12},
        CoverageCase{"clipped to a region inside", {{2, 2}, {46, 44}}, {{2, 2}, {46, 44}}, 10, {10, 12, 20, 17}},
        CoverageCase{"wholly outside the region", {{2, 2}, {8, 4}}, {}, 3, {20, 20, 10, 10}},
        CoverageCase{"repeated points",
                     {{10, 10}, {10, 10}, {20, 30}, {20, 30}, {20.0005f, 30}, {38, 12}},
                     {{10, 10}, {20, 30}, {38, 12}},
                     6},
        CoverageCase{"points that are not numbers or far off dropped",
                     {{kNaN, 3}, {10, 12}, {kInf, 2}, {30, 12}, {1e30f, -1e30f}, {4, kNaN}, {30, 30}},
                     {{10, 12}, {30, 12}, {30, 30}},
                     5},
        CoverageCase{"one point", {{20, 20}}, {}, 8}, CoverageCase{"one usable point", {{20, 20}, {kNaN, kNaN}}, {}, 8},
        CoverageCase{"width not a number", {{10, 10}, {30, 30}}, {}, kNaN},
        CoverageCase{"width 0", {{10, 10}, {30, 30}}, {}, 0},
        CoverageCase{"huge width", {{24, 24}, {25, 25}}, {{24, 24}, {25, 25}}, 1e30f},
        CoverageCase{"huge but usable points", {{-1e6f, 24}, {1e6f, 25}}, {{-1e6f, 24}, {1e6f, 25}}, 6}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      for (char& ch : name)
        if (ch == ' ' || ch == '\'') ch = '_';
      return name;
    });

TEST(StrokeRasterizer, AnchoredValues) {
  Canvas canvas({0, 0, kSize, kSize});
  StrokeRasterizer rasterizer;
  // Width 5 along y = 20: the edges pass through the centres of rows 17 and 22 (half), rows 18 ... 21 full.
  rasterizer.Draw(canvas.region, std::vector<Vec2>{{10, 20}, {40, 20}}, 5, {0, 0, 0, 255});
  EXPECT_EQ(canvas.At(25, 16)[3], 0);
  EXPECT_EQ(canvas.At(25, 17)[3], 128);
  EXPECT_EQ(canvas.At(25, 18)[3], 255);
  EXPECT_EQ(canvas.At(25, 21)[3], 255);
  EXPECT_EQ(canvas.At(25, 22)[3], 128);
  EXPECT_EQ(canvas.At(25, 23)[3], 0);
  // Round caps: 2.5 px past the end on the axis is the half-covered edge; a square cap's corner stays empty.
  rasterizer.Draw(canvas.region, std::vector<Vec2>{{10, 44.5f}, {30, 44.5f}}, 5, {0, 0, 0, 255});
  EXPECT_EQ(canvas.At(32, 44)[3], 128); // centre 32.5: 2.5 past x = 30
  EXPECT_EQ(canvas.At(32, 42)[3], 0);
  EXPECT_EQ(canvas.At(29, 42)[3], 255);
  // Width 1 on a pixel boundary: the two rows share it, half each.
  rasterizer.Draw(canvas.region, std::vector<Vec2>{{10, 30}, {40, 30}}, 1, {0, 0, 0, 255});
  EXPECT_EQ(canvas.At(25, 29)[3], 128);
  EXPECT_EQ(canvas.At(25, 30)[3], 128);
  EXPECT_EQ(canvas.At(25, 28)[3], 0);
  // Half a pixel wide through pixel centres: one row at half strength.
  rasterizer.Draw(canvas.region, std::vector<Vec2>{{10, 40.5f}, {40, 40.5f}}, 0.5f, {0, 0, 0, 255});
  EXPECT_EQ(canvas.At(25, 40)[3], 128);
  EXPECT_EQ(canvas.At(25, 39)[3], 0);
}

TEST(StrokeRasterizer, ATranslucentStrokeIsNotDarkerWhereItOverlapsItself) {
  Canvas canvas({0, 0, kSize, kSize});
  StrokeRasterizer rasterizer;
  // A hairpin and a loop over itself, many short segments.
  std::vector<Vec2> path;
  for (int i = 0; i <= 40; ++i) path.push_back({24 + 14 * std::cos(i * 0.35f), 24 + 14 * std::sin(i * 0.35f)});
  rasterizer.Draw(canvas.region, path, 8, {0, 0, 0, 100});
  int inside = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float want = ExpectedAlpha(path, 8, x, y) * 100 / 255;
      EXPECT_NEAR(canvas.At(x, y)[3], want, 1.0f) << x << "," << y;
      inside += canvas.At(x, y)[3] == 100 ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 300);
}

TEST(StrokeRasterizer, BlendsOverAnOpaquePictureAsTheDeviceDoes) {
  std::vector<std::uint8_t> pixels(16 * 16 * 4, 255); // opaque white
  const PixelRegion region{pixels.data(), 16 * 4, {0, 0, 16, 16}};
  StrokeRasterizer rasterizer;
  rasterizer.Draw(region, std::vector<Vec2>{{0, 8}, {16, 8}}, 5, {200, 0, 0, 255});
  const auto at = [&](int x, int y) { return pixels.data() + (y * 16 + x) * 4; };
  // Full coverage: the colour. Half (row 5): half way to white, alpha stays opaque.
  EXPECT_EQ((std::vector<int>{at(8, 7)[0], at(8, 7)[1], at(8, 7)[2], at(8, 7)[3]}), (std::vector<int>{200, 0, 0, 255}));
  EXPECT_EQ((std::vector<int>{at(8, 5)[0], at(8, 5)[1], at(8, 5)[2], at(8, 5)[3]}),
            (std::vector<int>{227, 127, 127, 255}));
  EXPECT_EQ(at(8, 3)[1], 255);
}

TEST(StrokeRasterizer, BoundsHoldTheStrokeOrAreEmpty) {
  EXPECT_EQ(StrokeRasterizer::Bounds(std::vector<Vec2>{{10, 20}, {30, 20}}, 4), (PixelRect{7, 17, 26, 6}));
  EXPECT_TRUE(StrokeRasterizer::Bounds(std::vector<Vec2>{{10, 20}}, 4).Empty());
  EXPECT_TRUE(StrokeRasterizer::Bounds(std::vector<Vec2>{{10, 20}, {kNaN, 1}}, 4).Empty());
  EXPECT_TRUE(StrokeRasterizer::Bounds(std::vector<Vec2>{{10, 20}, {30, 20}}, kNaN).Empty());
  EXPECT_EQ((PixelRect{0, 0, 4, 4}.Union({})), (PixelRect{0, 0, 4, 4}));
  EXPECT_EQ((PixelRect{0, 0, 4, 4}.Union({6, 1, 2, 5})), (PixelRect{0, 0, 8, 6}));
  EXPECT_TRUE((PixelRect{0, 0, 4, 4}.Intersect({4, 0, 4, 4})).Empty());
}

} // namespace
} // namespace qb
