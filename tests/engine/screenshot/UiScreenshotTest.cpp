// Pixel checks on headless frames drawn by the SDL software renderer: invisible groups, translucent rounded shapes and
// their shadows, Chinese glyphs, strokes, and input reaching what the player sees on top.
#include "engine/render/FontProvider.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/DrawingTools.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "tests/engine/screenshot/ScreenshotFixture.h"

#include <cstdlib>
#include <numbers>
#include <string>

namespace qb::ui::test {
namespace {

// Canvas units are twice the output pixels (1080 x 1920 drawn into 540 x 960).
constexpr int Px(float canvas) { return static_cast<int>(canvas / 2); }

TEST_F(ScreenshotTest, AGroupAtAlphaZeroDrawsNothing) {
  GameObject& panel = UiFactory::CreateObject(*canvas, "Panel", {0.5f, 0.5f}, {}, {400, 400});
  auto& group = panel.AddComponent<CanvasGroup>();
  auto& image = panel.AddComponent<Image>();
  image.color = Color{0.9f, 0.1f, 0.1f, 1};
  UiFactory::CreateLabel(panel, "Text", "看不见", 60, Color::Black());
  // The panel covers canvas 340 ... 740 x 760 ... 1160.
  group.alpha = 1;
  EXPECT_EQ(Inked(Shot(), Px(340), Px(760), Px(740), Px(1160)), Px(400) * Px(400));
  group.alpha = 0;
  EXPECT_EQ(Inked(Shot(), 0, 0, 540, 960), 0);
  // Half alpha blends halfway.
  group.alpha = 0.5f;
  const Rgba8 mid = Shot().GetPixel(Px(400), Px(800));
  EXPECT_NEAR(mid.g, 255 * 0.55, 4);
}

TEST_F(ScreenshotTest, ATranslucentRoundedShapeBlendsEvenlyWithRoundCornersAndASoftShadow) {
  // Canvas 340 ... 740 x 760 ... 1160, corners of radius 60, a shadow 40 to the right and down.
  GameObject& panel = UiFactory::CreateObject(*canvas, "Panel", {0.5f, 0.5f}, {}, {400, 400});
  auto& image = panel.AddComponent<Image>();
  image.color = Color{0.2f, 0.4f, 0.8f, 0.5f};
  image.cornerRadius = 60;
  auto& shadow = panel.AddComponent<Shadow>();
  shadow.effectColor = Color{0, 0, 0, 0.5f};
  shadow.effectDistance = {40, -40};
  shadow.blur = 16;
  for (int frame = 0; frame < 2; ++frame) { // the second frame reuses the shapes' textures
    const qb::Image shot = Shot();
    // Half the colour over white above the shadow, across the top border where the slices meet (no seam).
    for (int x = Px(372); x < Px(708); ++x) {
      const Rgba8 p = shot.GetPixel(x, Px(770));
      EXPECT_NEAR(p.r, 255 * 0.6, 3) << x;
      EXPECT_NEAR(p.g, 255 * 0.7, 3) << x;
      EXPECT_NEAR(p.b, 255 * 0.9, 3) << x;
    }
    // Inside the shadow's full part, half the colour over half black, evenly.
    for (int x = Px(450); x < Px(710); ++x) EXPECT_NEAR(shot.GetPixel(x, Px(1000)).g, 0.5 * 102 + 0.5 * 127.5, 3) << x;
    // The shadow alone beyond the panel's right edge fades out before its own edge.
    EXPECT_GT(shot.GetPixel(Px(760), Px(1000)).g, 130);
    EXPECT_LT(shot.GetPixel(Px(760), Px(1000)).g, 250);
    EXPECT_EQ(shot.GetPixel(Px(820), Px(1000)), kBackground);
    // The top-left corner is cut round.
    EXPECT_EQ(shot.GetPixel(Px(344), Px(764)), kBackground);
  }
}

TEST_F(ScreenshotTest, ChineseTextDrawsGlyphsNotBoxes) {
  Font& font = platform->Fonts().GetFont(FontWeight::Regular, 80);
  for (const char32_t cp : {U'你', U'画', U'我', U'猜', U'接', U'力'}) EXPECT_TRUE(font.HasGlyph(cp)) << static_cast<std::uint32_t>(cp);
  GameObject& box = UiFactory::CreateObject(*canvas, "Box", {0.5f, 0.5f}, {}, {200, 200});
  Label& label = UiFactory::CreateLabel(box, "Text", "你", 160, Color::Black());
  const qb::Image first = Shot();
  label.SetText("画");
  const qb::Image second = Shot();
  // Both draw plenty of ink inside the box, and in different shapes: a missing glyph would be the same box twice.
  const int x0 = Px(440), y0 = Px(860), x1 = Px(640), y1 = Px(1060);
  const int inkFirst = Inked(first, x0, y0, x1, y1);
  EXPECT_GT(inkFirst, 300);
  EXPECT_GT(Inked(second, x0, y0, x1, y1), 300);
  int different = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (std::abs(first.GetPixel(x, y).r - second.GetPixel(x, y).r) > 128) ++different;
  EXPECT_GT(different, inkFirst / 3);
  // Nothing outside the label's box.
  EXPECT_EQ(Inked(second, 0, 0, 540, Px(700)), 0);
}

TEST_F(ScreenshotTest, AStrokeCoversItsPathAndNothingFarFromIt) {
  GameObject& area = UiFactory::CreateObject(*canvas, "DrawingArea", {0.5f, 0.5f}, {}, {1000, 1000});
  auto& hit = area.AddComponent<Image>();
  hit.color = Color::White();
  GameObject& strokes = UiFactory::CreateStretched(area, "Strokes");
  auto& tools = area.AddComponent<DrawingTools>();
  tools.strokeRoot = Handle<GameObject>(&strokes);
  tools.brushColor = [] { return Color{0, 0, 1, 1}; };
  tools.SelectThickness(0.4f);  // 0.4 drawing units = 40 canvas units wide on a 1000-unit area
  Shot();
  // A horizontal stroke from canvas (240, 960) to (840, 960), through a few moves.
  Pointer(PointerPhase::Down, {240, 960});
  for (float x = 300; x <= 840; x += 60) Pointer(PointerPhase::Move, {x, 960});
  Pointer(PointerPhase::Up, {840, 960});
  const qb::Image frame = Shot();
  ASSERT_EQ(strokes.childCount(), 1u);
  const auto* stroke = strokes.GetChild(0).GetComponent<StrokeRenderer>();
  ASSERT_NE(stroke, nullptr);
  EXPECT_FLOAT_EQ(stroke->line.startWidth, 0.4f);
  EXPECT_NEAR(stroke->line.GetPosition(0).x, -3, 1e-4);
  EXPECT_NEAR(stroke->line.GetPosition(stroke->line.PositionCount() - 1).x, 3, 1e-4);
  // Along the path, and within half the width of it, everything is the brush colour.
  for (float x = 240; x <= 840; x += 20) {
    for (float dy : {-14.f, 0.f, 14.f}) {
      const Rgba8 p = frame.GetPixel(Px(x), Px(960 + dy));
      EXPECT_TRUE(p.b > 200 && p.r < 60) << x << "," << dy;
    }
  }
  // Round caps reach half the width past the ends, and nothing is drawn further away.
  EXPECT_EQ(Inked(frame, 0, 0, 540, Px(960 - 40)), 0);
  EXPECT_EQ(Inked(frame, 0, Px(960 + 40), 540, 960), 0);
  EXPECT_EQ(Inked(frame, 0, 0, Px(240 - 40), 960), 0);
  EXPECT_EQ(Inked(frame, Px(840 + 40), 0, 540, 960), 0);

  tools.ClearCanvas();
  EXPECT_EQ(Inked(Shot(), 0, 0, 540, 960), 0);
}

TEST_F(ScreenshotTest, InputReachesTheTopmostTargetAndNothingWhileInputIsOff) {
  // Two overlapping buttons; a click turns the clicked one green.
  Button& bottom = UiFactory::CreateButton(*canvas, "Bottom", "", {0.5f, 0.5f}, {-150, 0}, {400, 300},
                                           Color{0.8f, 0.8f, 0.8f, 1});
  Button& top = UiFactory::CreateButton(*canvas, "Top", "", {0.5f, 0.5f}, {150, 0}, {400, 300},
                                        Color{0.8f, 0.8f, 0.8f, 1});
  auto turnGreen = [](Button& b) { return [&b] { b.gameObject().GetComponent<Image>()->color = {0, 0.8f, 0, 1}; }; };
  Connection a = bottom.onClick.Connect(turnGreen(bottom));
  Connection b = top.onClick.Connect(turnGreen(top));
  auto isGreen = [](const qb::Image& frame, float x) {
    const Rgba8 p = frame.GetPixel(Px(x), Px(960));
    return p.g > 150 && p.r < 60;
  };
  Shot();
  // Input off: a click on the overlap changes nothing on screen.
  events->SetEnabled(false);
  Pointer(PointerPhase::Down, {540, 960});
  Pointer(PointerPhase::Up, {540, 960});
  qb::Image frame = Shot();
  EXPECT_FALSE(isGreen(frame, 540));
  EXPECT_FALSE(isGreen(frame, 300));
  // Input on: the click reaches the button drawn on top, and only that one.
  events->SetEnabled(true);
  Pointer(PointerPhase::Down, {540, 960});
  Pointer(PointerPhase::Up, {540, 960});
  frame = Shot();
  EXPECT_TRUE(isGreen(frame, 540));
  EXPECT_TRUE(isGreen(frame, 780));
  EXPECT_FALSE(isGreen(frame, 300)) << "the button underneath must not react";
}

TEST_F(ScreenshotTest, AFilledRoundedBarInksItsFilledPart) {
  // A flat bar of 800 x 100 with corners of 40 (canvas 140 ... 940 x 910 ... 1010): 400 x 50 output pixels, corners
  // of 20. A fill inks the bar's shape clipped to its filled part: the width times the height, less the rounded
  // corners inside that part (each 20 x 20 corner misses 1 - pi / 4 of its square).
  GameObject& object = UiFactory::CreateObject(*canvas, "Bar", {0.5f, 0.5f}, {}, {800, 100});
  Image& bar = object.AddComponent<Image>();
  bar.color = Color{0.9f, 0.1f, 0.1f, 1};
  bar.cornerRadius = 40;
  bar.type = Image::Type::Filled;
  const float corner = 20 * 20 * (1 - std::numbers::pi_v<float> / 4);
  struct Case {
    FillMethod method;
    float amount;
    float expected; // inked pixels
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 1.0f, 400 * 50 - 4 * corner},
      {FillMethod::Horizontal, 0.5f, 200 * 50 - 2 * corner},
      {FillMethod::Horizontal, 0.25f, 100 * 50 - 2 * corner},
      {FillMethod::Vertical, 0.5f, 400 * 25 - 2 * corner},
  };
  for (const Case& c : cases) {
    bar.fillMethod = c.method;
    bar.fillAmount = c.amount;
    const qb::Image shot = Shot();
    const std::string what = (c.method == FillMethod::Horizontal ? "horizontal " : "vertical ") + std::to_string(c.amount);
    EXPECT_NEAR(Inked(shot, Px(140), Px(910), Px(940), Px(1010)), c.expected, c.expected * 0.03f + 60) << what;
    EXPECT_EQ(Inked(shot, 0, 0, 540, Px(900)) + Inked(shot, 0, Px(1020), 540, 960), 0) << what;
    if (c.method == FillMethod::Horizontal) {
      // The middle row is inked from the left end to the fill's end, and not past it.
      const int end = Px(140 + 800 * c.amount);
      EXPECT_FALSE(shot.GetPixel(Px(140) + 1, Px(960)) == kBackground) << what;
      EXPECT_FALSE(shot.GetPixel(end - 2, Px(960)) == kBackground) << what;
      if (c.amount < 1) {
        EXPECT_TRUE(shot.GetPixel(end + 1, Px(960)) == kBackground) << what;
      }
    }
  }
}

} // namespace
} // namespace qb::ui::test
