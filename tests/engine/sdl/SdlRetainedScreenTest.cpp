// The headless screen redraws only where a frame differs from the one before: a run of changing frames, each read
// back as repaired from its predecessor and again as drawn in full, must match pixel for pixel.
#include "engine/platform/sdl/SdlPlatform.h"

#include "engine/render/Font.h"
#include "engine/ui/UiPainter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace qb {
namespace {

Image Gradient(int size, std::uint8_t blue) {
  Image image(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      image.SetPixel(x, y,
                     {static_cast<std::uint8_t>(x * 255 / size), static_cast<std::uint8_t>(y * 255 / size), blue,
                      static_cast<std::uint8_t>(128 + (x + y) * 127 / (2 * size))});
  return image;
}

// Where the first difference of two pictures is, for the failure message.
std::string FirstDifference(const Image& a, const Image& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  int count = 0;
  std::string first;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.GetPixel(x, y) == b.GetPixel(x, y)) continue;
      if (count++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return std::to_string(count) + " pixels differ, the first at " + first;
}

class SdlRetainedScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    SdlPlatformOptions options;
    options.headless = true;
    options.width = 540; // half the canvas, as the benchmark's client; letter-boxed height
    options.height = 1000;
    platform = SdlPlatform::Create(options);
    ASSERT_NE(platform, nullptr);
    painter.emplace(platform->Device(), platform->Fonts());
    background = Device().CreateTexture(Gradient(16, 40));
    picture = Device().CreateTexture(Gradient(32, 200), TextureFilter::Nearest);
    target = Device().CreateRenderTarget(64, 64);
    FillTarget(0x000000FF);
  }

  SdlRenderDevice& Device() { return platform->Device(); }

  // The screen at frame `k`: every kind of command, and something different from the frame before in each.
  void DrawFrame(int k) {
    RenderDevice& device = Device();
    ui::UiPainter& paint = *painter;
    // Texture contents change before the frame (the picture) and during it (the render target, the glyphs).
    if (k == 3 || k == 8) {
      const Image patch(8, 8, Rgba8{static_cast<std::uint8_t>(k * 20), 0, 255, 255});
      device.UpdateTexture(*picture, 4 + k, 4, 8, 8, patch.Data(), patch.Pitch());
    }
    // The render target as it was at the frame's start (a frame drawn twice redraws it in between).
    const std::uint32_t before = k <= 6 ? 0x000000FF : k <= 9 ? 0x40A040FF : 0xA04040FF;
    if (targetColor != before) FillTarget(before);
    device.Clear(k == 10 ? Color::FromHex(0xFFF4E0FF) : Color::FromHex(0xF6F0E6FF));
    paint.DrawTexture(background.get(), {0, 0, 1, 1}, {0, 0, 1080, 1920}, Color::White()); // a stretched layer
    paint.FillSoftRect({100, 120, 500, 300}, 24, 18, Color::FromHex(k % 3 == 0 ? 0x00000060 : 0x20000050));
    paint.FillRoundedRect({100, 120, 500, 300}, 24, Color::White());
    // One card moves; one appears and goes.
    paint.FillRoundedRect({120.f + 37.f * k, 500, 260, 180}, 30, Color::FromHex(0x3A7BD5FF));
    if (k % 4 == 1) paint.FillRoundedRect({700, 520, 200, 140}, 20, Color::FromHex(0xE0505080));
    // Two translucent squares whose order swaps.
    const auto first = [&] { paint.FillRect({200, 800, 300, 300}, Color::FromHex(0xFF000080)); };
    const auto second = [&] { paint.FillRect({350, 900, 300, 300}, Color::FromHex(0x0000FF80)); };
    if (k % 2 == 0) {
      first();
      second();
    } else {
      second();
      first();
    }
    // A scrolled list under a clip that moves at frame 4.
    paint.PushClip(k < 4 ? RectF{60, 1250, 900, 300} : RectF{60, 1230, 880, 340});
    for (int row = 0; row < 5; ++row)
      paint.FillRoundedRect({80, 1200.f + 90.f * row - 11.f * k, 860, 80}, 16, Color::FromHex(0x88CC88FF));
    paint.PopClip();
    // A picture stretched from nearest-sampled texels, and its grey twin.
    paint.DrawTexture(picture.get(), {0, 0, 1, 1}, {640, 120, 333, 333}, Color::White());
    paint.DrawTexture(picture.get(), {0, 0, 1, 1}, {700, 1600, 250, 250}, Color::White(), Shading::Grey);
    // The render target on the screen, drawn into after that once, then shown again (grey too).
    device.DrawQuad(QuadDraw::Rect({60, 1620, 200, 200}, Color::White(), target.get()));
    if (k == 6 || k == 9) FillTarget(k == 6 ? 0x40A040FF : 0xA04040FF);
    QuadDraw grey = QuadDraw::Rect({300, 1620, 200, 200}, Color::White(), target.get());
    grey.shading = Shading::Grey;
    device.DrawQuad(grey);
    // A radial fill (a fan of textured triangles), growing.
    paint.DrawFilled(nullptr, {820, 700, 160, 160}, 0, ui::FillMethod::Radial360, 0.1f + 0.08f * static_cast<float>(k),
                     Color::FromHex(0x8040C0C0));
    // A rotated quad (triangles the renderer cannot take for a rectangle).
    const float angle = 0.1f * static_cast<float>(k);
    QuadDraw turned;
    turned.color = Color::FromHex(0xFFAA00C0);
    for (int i = 0; i < 4; ++i) {
      const float a = angle + static_cast<float>(i) * 1.5707964f;
      turned.corners[static_cast<std::size_t>(i)] = {540 + 120 * std::cos(a), 1450 + 120 * std::sin(a)};
    }
    device.DrawQuad(turned);
    // A stroke that grows every frame, and one with a gradient (tessellated).
    strokePoints.push_back({150.f + 60.f * static_cast<float>(k), 420.f + 40.f * static_cast<float>(k % 3)});
    const Polyline stroke{0, static_cast<int>(strokePoints.size()), 14, 14, {30, 30, 30, 255}, {30, 30, 30, 255}};
    device.DrawPolylines(strokePoints, std::span(&stroke, 1));
    const std::array<Vec2, 2> fade{Vec2{100, 1880}, Vec2{980.f - 20.f * k, 1880}};
    const Polyline fading{0, 2, 20, 8, {255, 0, 0, 255}, {0, 0, 255, 100}};
    device.DrawPolylines(fade, std::span(&fading, 1));
    // Text whose last glyph is new every frame: the glyph atlas changes mid-frame.
    Font& font = paint.Metrics(FontWeight::Regular).FontFor(48);
    const char32_t text[] = {U'回', U'放', static_cast<char32_t>(0x4E00 + k * 7)};
    float pen = 120;
    for (const char32_t cp : text) {
      const Glyph& glyph = font.GetGlyph(cp);
      font.DrawGlyph(device, glyph, {pen, 200}, Color::FromHex(0x202020FF));
      pen += glyph.advance;
    }
  }

  void FillTarget(std::uint32_t color) {
    Device().SetRenderTarget(target.get());
    Device().Clear(Color::FromHex(color));
    Device().DrawQuad(QuadDraw::Rect({8, 8, 30, 30}, Color::FromHex(0xFFFFFFC0)));
    Device().SetRenderTarget(nullptr);
    targetColor = color;
  }

  std::unique_ptr<SdlPlatform> platform;
  std::uint32_t targetColor = 0;
  std::optional<ui::UiPainter> painter;
  TexturePtr background;
  TexturePtr picture;
  TexturePtr target;
  std::vector<Vec2> strokePoints;
};

TEST_F(SdlRetainedScreenTest, RepairedFramesMatchFramesDrawnInFull) {
  for (int k = 0; k < 12; ++k) {
    DrawFrame(k);
    const Image repaired = Device().ReadPixels(nullptr);
    // Drawn again after a frame of another colour: every command of it is drawn.
    strokePoints.pop_back();
    Device().Clear(Color::FromHex(0x000000FF));
    Device().ReadPixels(nullptr);
    DrawFrame(k);
    const Image full = Device().ReadPixels(nullptr);
    ASSERT_FALSE(full.Empty());
    EXPECT_TRUE(repaired == full) << "frame " << k << ": " << FirstDifference(repaired, full);
  }
}

} // namespace
} // namespace qb
