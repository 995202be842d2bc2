// Geometry of tessellated thick lines (hard edges): the triangles cover every point within half the width of the
// path and reach nowhere beyond it (round caps and joins, not square ones); with a feather, a fringe that fades out.
#include "engine/render/LineTessellator.h"

#include "engine/render/CaptureCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qb {
namespace {

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float length2 = d.x * d.x + d.y * d.y;
  float t = length2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return (p - (a + d * t)).Length();
}

float DistanceToPath(Vec2 p, const std::vector<Vec2>& path) {
  float best = (p - path[0]).Length();
  for (std::size_t i = 1; i < path.size(); ++i) best = std::min(best, DistanceToSegment(p, path[i - 1], path[i]));
  return best;
}

bool Covered(const Mesh& mesh, Vec2 p) {
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vec2 a = mesh.vertices[static_cast<std::size_t>(mesh.indices[i])].position;
    const Vec2 b = mesh.vertices[static_cast<std::size_t>(mesh.indices[i + 1])].position;
    const Vec2 c = mesh.vertices[static_cast<std::size_t>(mesh.indices[i + 2])].position;
    const auto edge = [&](Vec2 u, Vec2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
    const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
    if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) return true;
  }
  return false;
}

struct PathCase {
  const char* name;
  std::vector<Vec2> points;
  float width;
};

class LineTessellatorCoverage : public ::testing::TestWithParam<PathCase> {};

TEST_P(LineTessellatorCoverage, CoversThePathAndNothingFarFromIt) {
  const PathCase& path = GetParam();
  Mesh mesh;
  LineTessellator(0.05f, 0).AppendPolyline(path.points, path.width, path.width, {255, 0, 0, 255}, {255, 0, 0, 255},
                                        mesh);
  ASSERT_FALSE(mesh.Empty());
  const float r = path.width / 2;
  for (const Vertex& v : mesh.vertices) EXPECT_LE(DistanceToPath(v.position, path.points), r + 1e-3f);
  // Sample a grid around the path: inside 0.9 r must be covered, beyond 1.1 r must not be.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (Vec2 p : path.points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  int inside = 0;
  for (float y = minY - 2 * r; y <= maxY + 2 * r; y += r / 4) {
    for (float x = minX - 2 * r; x <= maxX + 2 * r; x += r / 4) {
      const float d = DistanceToPath({x, y}, path.points);
      if (d < 0.9f * r) {
        ++inside;
        EXPECT_TRUE(Covered(mesh, {x, y})) << path.name << " hole at " << x << "," << y;
      } else if (d > 1.1f * r) {
        EXPECT_FALSE(Covered(mesh, {x, y})) << path.name << " spill at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LineTessellatorCoverage,
    ::testing::Values(PathCase{"straight", {{10, 10}, {60, 10}}, 8},
                      PathCase{"right angle", {{10, 10}, {50, 10}, {50, 50}}, 10},
                      PathCase{"hairpin", {{10, 10}, {60, 12}, {10, 14}}, 6},
                      PathCase{"zigzag with repeats", {{0, 0}, {20, 20}, {20, 20}, {40, 0}, {60, 20}, {80, 0}}, 12},
                      PathCase{"thin curve", {{0, 0}, {5, 1}, {9, 3}, {12, 6}, {14, 10}, {15, 15}}, 1.5f},
                      PathCase{"one spot", {{30, 30}, {30, 30}}, 14}),
    [](const auto& param_info) {
      std::string name = param_info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(LineTessellator, EndsAreRoundNotSquare) {
  Mesh mesh;
  LineTessellator(0.05f, 0).AppendPolyline(std::vector<Vec2>{{0, 0}, {100, 0}}, 20, 20, {0, 0, 0, 255}, {0, 0, 0, 255},
                                        mesh);
  EXPECT_TRUE(Covered(mesh, {109, 0}));   // the cap reaches half the width past the end
  EXPECT_TRUE(Covered(mesh, {-9, 0}));
  EXPECT_FALSE(Covered(mesh, {108, 8}));  // a square cap's corner: outside a round one
  EXPECT_FALSE(Covered(mesh, {-8, -8}));
}

TEST(LineTessellator, TooFewPointsDrawNothing) {
  Mesh mesh;
  LineTessellator tessellator;
  LineRenderer line;
  tessellator.Append(line, Affine2::Identity(), mesh);
  line.AddPosition({1, 1, 0});
  tessellator.Append(line, Affine2::Identity(), mesh);
  EXPECT_TRUE(mesh.Empty());
}

TEST(LineTessellator, WidthAndColourFollowTheMapAndTheEnds) {
  LineRenderer line;
  line.SetPositions(std::vector<Vector3>{{-5, 0, 0}, {0, 0, 0}, {5, 0, 0}});
  line.startWidth = 0.2f;
  line.endWidth = 1.0f;
  line.startColor = Color::Black();
  line.endColor = Color::White();
  CaptureCamera camera; // frames [-5, 5] on a 100 x 100 target: 10 pixels per unit
  Mesh mesh;
  LineTessellator(0.25f, 0).Append(line, camera.WorldToTarget(100, 100), mesh);
  float halfAtStart = 0, halfAtEnd = 0;
  Rgba8 startColor{}, endColor{};
  for (const Vertex& v : mesh.vertices) {
    if (std::fabs(v.position.x - 50) < 1e-3f) continue; // the middle point
    if (v.position.x <= 0.01f) halfAtStart = std::max(halfAtStart, std::fabs(v.position.y - 50)), startColor = v.color;
    if (v.position.x >= 99.99f) halfAtEnd = std::max(halfAtEnd, std::fabs(v.position.y - 50)), endColor = v.color;
  }
  EXPECT_NEAR(halfAtStart, 1.0f, 1e-3f); // 0.2 units wide = 2 px
  EXPECT_NEAR(halfAtEnd, 5.0f, 1e-3f);
  EXPECT_EQ(startColor, (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(endColor, (Rgba8{255, 255, 255, 255}));
}

TEST(LineTessellator, AFeatherAddsAFringeThatFadesToNothingHalfAFeatherOutside) {
  Mesh mesh;
  const std::vector<Vec2> path{{0, 0}, {40, 0}, {40, 30}};
  LineTessellator(0.05f, 2).AppendPolyline(path, 10, 10, {0, 0, 0, 255}, {0, 0, 0, 255}, mesh);
  int clear = 0;
  for (const Vertex& v : mesh.vertices) {
    // Solid out to half the width less half the feather (its quads reach a quarter feather past their ends to
    // overlap their neighbours), clear at half the width plus half the feather.
    const float d = DistanceToPath(v.position, path);
    EXPECT_TRUE(v.color.a == 0 || v.color.a == 255);
    EXPECT_LE(d, (v.color.a == 0 ? 6 : std::hypot(4.0f, 0.5f)) + 1e-3f);
    if (v.color.a == 0 && d > 5.99f) ++clear;
  }
  EXPECT_GT(clear, 8);
  // A line thinner than the feather keeps its place but covers its pixels only partly.
  Mesh thin;
  LineTessellator(0.05f, 2).AppendPolyline(path, 1, 1, {0, 0, 0, 255}, {0, 0, 0, 255}, thin);
  for (const Vertex& v : thin.vertices) EXPECT_LE(v.color.a, 128);
}

TEST(CaptureCamera, FramesItsSquareWithYUp) {
  CaptureCamera camera;
  const Affine2 map = camera.WorldToTarget(512, 512);
  EXPECT_EQ(map.Apply({-5, 5}), (Vec2{0, 0}));
  EXPECT_EQ(map.Apply({5, -5}), (Vec2{512, 512}));
  EXPECT_EQ(map.Apply({0, 0}), (Vec2{256, 256}));
}

} // namespace
} // namespace qb
