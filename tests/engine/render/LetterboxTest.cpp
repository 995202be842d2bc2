// The fit of the reference canvas into windows of every shape, and the mapping of window points to canvas points.
#include "engine/render/Letterbox.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

struct FitCase {
  Vec2 window;
  float scale;
  RectF viewport;
};

class LetterboxFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LetterboxFit, ScalesUniformlyAndCentres) {
  const FitCase& c = GetParam();
  const Letterbox fit({1080, 1920}, c.window);
  EXPECT_FLOAT_EQ(fit.Scale(), c.scale);
  EXPECT_EQ(fit.Viewport(), c.viewport);
  // The canvas corners land on the viewport corners and back.
  EXPECT_EQ(fit.CanvasToWindow({0, 0}), (Vec2{c.viewport.x, c.viewport.y}));
  const Vec2 corner = fit.WindowToCanvas({c.viewport.Right(), c.viewport.Bottom()});
  EXPECT_NEAR(corner.x, 1080, 1e-2);
  EXPECT_NEAR(corner.y, 1920, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxFit,
                         ::testing::Values(FitCase{{540, 960}, 0.5f, {0, 0, 540, 960}},      // exact
                                           FitCase{{1080, 960}, 0.5f, {270, 0, 540, 960}},   // wide: side bars
                                           FitCase{{540, 1200}, 0.5f, {0, 120, 540, 960}},   // tall: top bars
                                           FitCase{{2160, 3840}, 2.0f, {0, 0, 2160, 3840}})); // high DPI

TEST(Letterbox, PointsOnTheBarsMapOutsideTheCanvas) {
  const Letterbox fit({1080, 1920}, {1080, 960});
  EXPECT_FALSE(fit.OnCanvas({100, 500}));
  EXPECT_LT(fit.WindowToCanvas({100, 500}).x, 0);
  EXPECT_TRUE(fit.OnCanvas({540, 480}));
  EXPECT_EQ(fit.WindowToCanvas({540, 480}), (Vec2{540, 960}));
}

} // namespace
} // namespace qb
