// Drawing through the SDL software renderer, headless, checked pixel by pixel: strokes, caps, polylines in render
// targets (clip, shading, gradients) and on the screen, the render-texture pool, grey shading, clipping, the
// letter-boxed screen, the glyph atlas, CJK text and PNG/JPEG coding.
#include "engine/platform/sdl/SdlPlatform.h"

#include "engine/render/CaptureCamera.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/LineTessellator.h"
#include "engine/render/RenderTexturePool.h"
#include "tests/support/CapturingLogSink.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace qb {
namespace {

class SdlDrawingTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    SdlPlatformOptions options;
    options.headless = true;
    options.width = 200;
    options.height = 200;
    platform_ = SdlPlatform::Create(options).release();
    ASSERT_NE(platform_, nullptr);
  }
  static void TearDownTestSuite() {
    delete platform_;
    platform_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(platform_, nullptr); }

  SdlRenderDevice& Device() { return platform_->Device(); }

  static SdlPlatform* platform_;
};

SdlPlatform* SdlDrawingTest::platform_ = nullptr;

constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};

float DistanceToPath(Vec2 p, const std::vector<Vec2>& path) {
  float best = 1e9f;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Vec2 a = path[i - 1], d = path[i] - a;
    const float t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / (d.x * d.x + d.y * d.y), 0.0f, 1.0f);
    best = std::min(best, (p - (a + d * t)).Length());
  }
  return best;
}

TEST_F(SdlDrawingTest, StrokeCoversItsPathAndNothingFarFromIt) {
  CaptureCamera camera;
  camera.targetTexture = Device().CreateRenderTarget(128, 128);
  LineRenderer line;
  line.SetPositions(std::vector<Vector3>{{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-2, 1, 0}});
  line.SetWidth(1.0f); // 12.8 px at 12.8 px a unit
  line.SetColor(Color::Black());
  const LineRenderer* lines[] = {&line};
  ASSERT_TRUE(camera.Render(Device(), lines));
  const Image picture = Device().ReadPixels(camera.targetTexture.get());
  ASSERT_EQ(picture.Width(), 128);

  const Affine2 map = camera.WorldToTarget(128, 128);
  std::vector<Vec2> path;
  for (const Vector3& p : line.Positions()) path.push_back(map.Apply({p.x, p.y}));
  const float r = 6.4f;
  int inked = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const float d = DistanceToPath({x + 0.5f, y + 0.5f}, path);
      const Rgba8 pixel = picture.GetPixel(x, y);
      // The edge's anti-aliasing ramp spans a pixel either side of the true edge.
      // Colour, not alpha: the software blend rounds an opaque target's alpha down a step where ramps overlap.
      if (d < r - 1.5f) {
        EXPECT_EQ((Rgba8{pixel.r, pixel.g, pixel.b, 255}), kBlack) << x << "," << y;
        ++inked;
      } else if (d > r + 1.5f) {
        EXPECT_EQ(pixel, kWhite) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inked, 1000);
}

TEST_F(SdlDrawingTest, WanderingStrokesHaveNoSeams) {
  // Finger-like random walks (smoothly turning, steps of 2 to 8 px, widths 3 to 20 px), with straight horizontal
  // and vertical runs among them: inside every stroke, pixels more than the ramp and the pixel snapping (2 px) from
  // its edge take the stroke's colour, at joins, caps and along straight runs alike, with no seam of unlit pixels.
  // Both ways a stroke is drawn: the capture camera into a render target (the stroke rasteriser) and the
  // tessellated triangles with the software renderer's two-pixel ramp (the screen's way, on this renderer).
  CaptureCamera camera;
  camera.targetTexture = Device().CreateRenderTarget(128, 128);
  const Affine2 map = camera.WorldToTarget(128, 128);
  const float unit = map.LengthScale();
  const auto drawTriangles = [&](const LineRenderer& line) {
    Mesh mesh;
    LineTessellator(0.25f, 2).Append(line, map, mesh);
    Device().SetRenderTarget(camera.targetTexture.get());
    Device().Clear(Color::White());
    Device().DrawTriangles(nullptr, mesh.vertices, mesh.indices);
    Device().SetRenderTarget(nullptr);
  };
  for (const bool triangles : {false, true}) {
    SCOPED_TRACE(triangles ? "triangles" : "stroke rasteriser");
    std::uint32_t state = 12345u;
    const auto next = [&]() {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      return static_cast<float>(state) / 4294967296.0f;
    };
    int holes = 0;
    for (int stroke = 0; stroke < 40; ++stroke) {
      LineRenderer line;
      float x = next() * 4 - 2, y = next() * 4 - 2;
      float heading = stroke % 4 == 0 ? 0.0f : next() * 6.2831853f;
      const float step = (2 + next() * 6) / unit;
      for (int i = 0; i < 30; ++i) {
        line.AddPosition({x, y, 0});
        if (stroke % 4 == 0 && i % 10 == 9) heading += 1.5707964f; // axis-aligned runs with right-angle turns
        if (stroke % 4 != 0) heading += (next() - 0.5f) * 0.8f;
        // Turn back at the border of the picture.
        if (std::fabs(x + std::cos(heading) * step) > 4.5f) heading = 3.1415927f - heading;
        if (std::fabs(y + std::sin(heading) * step) > 4.5f) heading = -heading;
        x += std::cos(heading) * step;
        y += std::sin(heading) * step;
      }
      const float width = 3 + 17 * next();
      line.SetWidth(width / unit);
      line.SetColor(Color::Black());
      const LineRenderer* lines[] = {&line};
      if (triangles) {
        drawTriangles(line);
      } else {
        ASSERT_TRUE(camera.Render(Device(), lines));
      }
      const Image picture = Device().ReadPixels(camera.targetTexture.get());
      std::vector<Vec2> path;
      for (const Vector3& p : line.Positions()) path.push_back(map.Apply({p.x, p.y}));
      std::vector<bool> missing(128 * 128, false);
      for (int py = 0; py < 128; ++py) {
        for (int px = 0; px < 128; ++px) {
          const Rgba8 pixel = picture.GetPixel(px, py);
          missing[static_cast<std::size_t>(py * 128 + px)] =
              DistanceToPath({px + 0.5f, py + 0.5f}, path) < width / 2 - 2 && pixel.r + pixel.g + pixel.b != 0;
        }
      }
      for (int py = 0; py < 128; ++py) {
        for (int px = 0; px < 128; ++px) {
          if (!missing[static_cast<std::size_t>(py * 128 + px)]) continue;
          ++holes;
          // A seam: two missing pixels side by side (or corner to corner).
          for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{-1, 1}}) {
            const int qx = px + dx, qy = py + dy;
            if (qx >= 0 && qx < 128 && qy < 128) {
              EXPECT_FALSE(missing[static_cast<std::size_t>(qy * 128 + qx)])
                  << "seam at " << px << "," << py << " in stroke " << stroke << ", " << width << " px";
            }
          }
        }
      }
    }
    // SDL's software rasteriser gives a pixel exactly on an edge two triangles share to neither: where such an edge
    // inside a stroke passes through a pixel centre a lone pixel can stay unlit; over 40 strokes that stays rare.
    // The stroke rasteriser covers every pixel by its distance to the path and leaves none.
    EXPECT_LE(holes, triangles ? 2 : 0);
  }
}

TEST_F(SdlDrawingTest, DiagonalEdgesAreAntiAliasedOverAboutOnePixel) {
  CaptureCamera camera;
  camera.backgroundColor = Color::Clear();
  camera.targetTexture = Device().CreateRenderTarget(100, 100);
  LineRenderer line;
  line.SetPositions(std::vector<Vector3>{{-4, -3, 0}, {4, 3, 0}}); // a 3:4:5 diagonal through the centre
  line.SetWidth(1.0f);                                             // 10 px
  line.SetColor(Color::Black());
  const LineRenderer* lines[] = {&line};
  ASSERT_TRUE(camera.Render(Device(), lines));
  const Image picture = Device().ReadPixels(camera.targetTexture.get());
  // Pixels along the middle of the stroke by their centre's distance from its axis: full inside, empty outside, and
  // on the edges a ramp of values in between (a hard edge would give none).
  const Affine2 map = camera.WorldToTarget(100, 100);
  const Vec2 centre = map.Apply({0, 0});
  const Vec2 along{0.8f, -0.6f}; // the stroke's direction in pixels (y down)
  int partial = 0;
  int edge = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const Vec2 p = Vec2{x + 0.5f, y + 0.5f} - centre;
      if (std::fabs(p.x * along.x + p.y * along.y) > 30) continue;
      const float d = std::fabs(p.x * along.y - p.y * along.x);
      const std::uint8_t a = picture.GetPixel(x, y).a;
      if (d < 3.5f) {
        EXPECT_EQ(a, 255) << "inside at " << x << "," << y;
      } else if (d > 6.5f) {
        EXPECT_EQ(a, 0) << "outside at " << x << "," << y;
      } else if (d > 4.6f && d < 5.4f) {
        ++edge;
        if (a > 20 && a < 235) ++partial;
      }
    }
  }
  EXPECT_GT(edge, 40);
  EXPECT_GT(partial, edge * 3 / 4) << "the edge pixels take alpha in between";
}

TEST_F(SdlDrawingTest, CapsAreRound) {
  CaptureCamera camera;
  camera.targetTexture = Device().CreateRenderTarget(100, 100);
  LineRenderer line;
  line.SetPositions(std::vector<Vector3>{{-2, 0, 0}, {2, 0, 0}}); // pixels 30 ... 70 on row 50
  line.SetWidth(4.0f);                                            // radius 20 px
  line.SetColor(Color::Black());
  const LineRenderer* lines[] = {&line};
  camera.Render(Device(), lines);
  const Image picture = Device().ReadPixels(camera.targetTexture.get());
  EXPECT_EQ(picture.GetPixel(88, 50), kBlack); // 18 px past the end, on the axis
  EXPECT_EQ(picture.GetPixel(12, 50), kBlack);
  EXPECT_EQ(picture.GetPixel(86, 34), kWhite); // where a square cap's corner would be
  EXPECT_EQ(picture.GetPixel(13, 66), kWhite);
  EXPECT_EQ(picture.GetPixel(50, 32), kBlack); // the side of the segment
}

TEST_F(SdlDrawingTest, LaterStrokesDrawOverEarlierOnes) {
  CaptureCamera camera;
  camera.targetTexture = Device().CreateRenderTarget(64, 64);
  LineRenderer first, second;
  first.SetPositions(std::vector<Vector3>{{-4, 0, 0}, {4, 0, 0}});
  second.SetPositions(std::vector<Vector3>{{0, -4, 0}, {0, 4, 0}});
  first.SetWidth(1);
  second.SetWidth(1);
  first.SetColor(Color::FromHex(0xFF0000FF));
  second.SetColor(Color::FromHex(0x0000FFFF));
  const LineRenderer* lines[] = {&first, &second};
  camera.Render(Device(), lines);
  EXPECT_EQ(Device().ReadPixels(camera.targetTexture.get()).GetPixel(32, 32), (Rgba8{0, 0, 255, 255}));
}

TEST_F(SdlDrawingTest, PolylinesInARenderTargetKeepToTheClipShadingAndGradients) {
  TexturePtr target = Device().CreateRenderTarget(40, 20);
  Device().SetRenderTarget(target.get());
  Device().Clear(Color::White());
  const std::vector<Vec2> points{{2, 6}, {38, 6}, {2, 15}, {38, 15}};
  Device().SetClipRect(RectF{0, 0, 20, 20});
  const Polyline green{0, 2, 6, 6, {0, 255, 0, 255}, {0, 255, 0, 255}};
  Device().DrawPolylines(points, std::span(&green, 1), Shading::Grey);
  Device().SetClipRect(std::nullopt);
  // Width or colour changing along a line: drawn all the same (as triangles).
  const Polyline gradient{2, 2, 6, 6, {255, 0, 0, 255}, {0, 0, 255, 255}};
  Device().DrawPolylines(points, std::span(&gradient, 1));
  test::CapturingLogSink log;
  const Polyline outside{3, 2, 6, 6, {0, 0, 0, 255}, {0, 0, 0, 255}};
  Device().DrawPolylines(points, std::span(&outside, 1));
  EXPECT_TRUE(log.Contains("outside the 4 given", LogLevel::Error));
  Device().SetRenderTarget(nullptr);
  const Image picture = Device().ReadPixels(target.get());
  EXPECT_EQ(picture.GetPixel(10, 6), (Rgba8{149, 149, 149, 255})); // grey: the luma of pure green
  EXPECT_EQ(picture.GetPixel(30, 6), kWhite);                      // beyond the clip
  const Rgba8 left = picture.GetPixel(4, 15), right = picture.GetPixel(36, 15);
  EXPECT_GT(left.r, 200);
  EXPECT_LT(left.b, 60);
  EXPECT_GT(right.b, 200);
  EXPECT_LT(right.r, 60);
}

TEST_F(SdlDrawingTest, PolylinesOnTheHeadlessScreenKeepToTheCanvasAndTheClip) {
  // The 1080 x 1920 canvas at scale 200/1920 on the 200 x 200 surface: a line 96 units (10 px) wide along the
  // middle, running past both sides of the canvas, clipped to the canvas's left half.
  Device().SetRenderTarget(nullptr);
  Device().Clear(Color::White());
  Device().SetClipRect(RectF{0, 0, 540, 1920});
  const std::vector<Vec2> points{{-600, 960}, {1700, 960}};
  const Polyline line{0, 2, 96, 96, {0, 0, 255, 255}, {0, 0, 255, 255}};
  Device().DrawPolylines(points, std::span(&line, 1));
  Device().SetClipRect(std::nullopt);
  platform_->CaptureFrame(); // the headless screen's frame is drawn when it is read
  Image whole(200, 200);
  ASSERT_EQ(SDL_RenderReadPixels(Device().Renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, whole.Data(), whole.Pitch()), 0);
  EXPECT_EQ(whole.GetPixel(80, 100), (Rgba8{0, 0, 255, 255})); // on the line, left half
  EXPECT_EQ(whole.GetPixel(80, 95), (Rgba8{0, 0, 255, 255}));  // 4.5 px off its axis: inside the 5 px half width
  EXPECT_EQ(whole.GetPixel(80, 90), kWhite);                   // beyond its edge
  EXPECT_EQ(whole.GetPixel(120, 100), kWhite);                 // the right half is clipped
  EXPECT_EQ(whole.GetPixel(5, 100), kBlack);                   // the bar stays black
}

TEST_F(SdlDrawingTest, PoolClearsATextureWhenItIsReused) {
  RenderTexturePool pool(Device(), 32, 32, Color::White());
  TexturePtr texture = pool.Get();
  ASSERT_NE(texture, nullptr);
  Device().SetRenderTarget(texture.get());
  Device().DrawQuad(QuadDraw::Rect({0, 0, 32, 32}, Color::FromHex(0xFF0000FF)));
  Device().SetRenderTarget(nullptr);
  EXPECT_EQ(Device().ReadPixels(texture.get()).GetPixel(5, 5), (Rgba8{255, 0, 0, 255}));
  pool.Release(texture);
  pool.Release(texture); // twice: ignored
  EXPECT_EQ(pool.IdleCount(), 1u);
  TexturePtr again = pool.Get();
  EXPECT_EQ(again, texture);
  EXPECT_EQ(Device().ReadPixels(again.get()), Image(32, 32, kWhite));
  EXPECT_EQ(Device().RenderTarget(), nullptr);       // the caller's target is left as it was
  pool.Release(Device().CreateRenderTarget(32, 32)); // not from this pool: ignored
  EXPECT_EQ(pool.IdleCount(), 0u);
}

TEST_F(SdlDrawingTest, GreyShadingDesaturatesTexturesAndColours) {
  TexturePtr target = Device().CreateRenderTarget(20, 10);
  TexturePtr red = Device().CreateTexture(Image(4, 4, Rgba8{255, 0, 0, 255}));
  Device().SetRenderTarget(target.get());
  Device().Clear(Color::White());
  QuadDraw textured = QuadDraw::Rect({0, 0, 10, 10}, Color::White(), red.get());
  textured.shading = Shading::Grey;
  Device().DrawQuad(textured);
  QuadDraw solid = QuadDraw::Rect({10, 0, 10, 10}, Color::FromHex(0x00FF00FF));
  solid.shading = Shading::Grey;
  Device().DrawQuad(solid);
  Device().SetRenderTarget(nullptr);
  const Image picture = Device().ReadPixels(target.get());
  const Rgba8 left = picture.GetPixel(5, 5), right = picture.GetPixel(15, 5);
  EXPECT_EQ(left.r, left.g);
  EXPECT_EQ(left.g, left.b);
  EXPECT_NEAR(left.r, 77, 2);
  EXPECT_EQ(right.r, right.b);
  EXPECT_NEAR(right.g, 150, 2);
}

TEST_F(SdlDrawingTest, GreyVariantOfAPixelTextureIsTheLumaOfItsPixelsAndFollowsUpdates) {
  // Four 8-pixel blocks of a 16 x 16 texture, the last one transparent (it must stay so in the grey variant).
  const Rgba8 blocks[4] = {{200, 40, 10, 255}, {10, 220, 90, 255}, {30, 60, 250, 255}, {255, 255, 255, 0}};
  Image pixels(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pixels.SetPixel(x, y, blocks[(y / 8) * 2 + x / 8]);
  TexturePtr texture = Device().CreateTexture(pixels, TextureFilter::Nearest);
  TexturePtr target = Device().CreateRenderTarget(16, 16);
  const auto drawGrey = [&] {
    Device().SetRenderTarget(target.get());
    Device().Clear(Color::Clear());
    QuadDraw quad = QuadDraw::Rect({0, 0, 16, 16}, Color::White(), texture.get());
    quad.shading = Shading::Grey;
    Device().DrawQuad(quad);
    Device().SetRenderTarget(nullptr);
    return Device().ReadPixels(target.get());
  };
  const auto luma = [](Rgba8 c) {
    const auto y = static_cast<std::uint8_t>((77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8);
    return Rgba8{y, y, y, c.a};
  };
  Image grey = drawGrey();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grey.GetPixel((i % 2) * 8 + 4, (i / 2) * 8 + 4), i == 3 ? Rgba8{} : luma(blocks[i]));
  }
  // The texture's own pixels are untouched by making the variant: drawn normally they keep their colour.
  Device().SetRenderTarget(target.get());
  Device().Clear(Color::Clear());
  Device().DrawQuad(QuadDraw::Rect({0, 0, 16, 16}, Color::White(), texture.get()));
  Device().SetRenderTarget(nullptr);
  EXPECT_EQ(Device().ReadPixels(target.get()).GetPixel(4, 4), blocks[0]);
  // An update of part of the texture shows in the grey variant drawn next; the rest stays.
  const Rgba8 yellow{250, 230, 20, 255};
  const Image patch(8, 8, yellow);
  Device().UpdateTexture(*texture, 0, 0, 8, 8, patch.Data(), patch.Pitch());
  grey = drawGrey();
  EXPECT_EQ(grey.GetPixel(4, 4), luma(yellow));
  EXPECT_EQ(grey.GetPixel(12, 4), luma(blocks[1]));
  EXPECT_EQ(Device().RenderTarget(), nullptr);
}

TEST_F(SdlDrawingTest, GlyphAtlasGrowsPageByPageAndKeepsEarlierGlyphs) {
  GlyphAtlas atlas(Device());
  struct Placed {
    GlyphAtlas::Region region;
    int width, height;
    std::uint8_t coverage;
  };
  std::vector<Placed> placed;
  const auto add = [&](int width, int height, std::uint8_t coverage) {
    const std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(width) * height, coverage);
    const std::optional<GlyphAtlas::Region> region = atlas.Add(width, height, bitmap);
    ASSERT_TRUE(region.has_value());
    placed.push_back({*region, width, height, coverage});
  };
  // Glyphs of mixed sizes, more than the first pages hold, then one larger than the largest page.
  for (int i = 0; i < 300; ++i) add(20 + i % 3 * 15, 30 + i % 5 * 8, static_cast<std::uint8_t>(1 + i % 250));
  add(1500, 1200, 77);
  ASSERT_GE(atlas.PageCount(), 4u);
  EXPECT_EQ(atlas.PageSize(0), GlyphAtlas::kFirstPageSize);
  for (std::size_t page = 1; page + 1 < atlas.PageCount(); ++page)
    EXPECT_EQ(atlas.PageSize(page), std::min(atlas.PageSize(page - 1) * 2, GlyphAtlas::kMaxPageSize));
  EXPECT_EQ(atlas.PageSize(atlas.PageCount() - 1), 2048);
  // No two glyphs share a pixel.
  struct Box {
    const Texture* texture;
    int x, y, w, h;
  };
  std::vector<Box> boxes;
  for (const Placed& p : placed) {
    const float side = static_cast<float>(p.region.texture->Width());
    boxes.push_back({p.region.texture, static_cast<int>(std::lround(p.region.uv.x * side)),
                     static_cast<int>(std::lround(p.region.uv.y * side)), p.width, p.height});
  }
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      const Box &p = boxes[a], &q = boxes[b];
      const bool apart = p.texture != q.texture || p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y ||
                         q.y + q.h <= p.y;
      ASSERT_TRUE(apart) << "glyphs " << a << " and " << b << " overlap";
    }
  // Every glyph, the first ones included, still shows its own coverage.
  TexturePtr target = Device().CreateRenderTarget(64, 64);
  for (std::size_t i = 0; i + 1 < placed.size(); ++i) {
    const Placed& p = placed[i];
    Device().SetRenderTarget(target.get());
    Device().Clear(Color::Clear());
    QuadDraw quad = QuadDraw::Rect({0, 0, static_cast<float>(p.width), static_cast<float>(p.height)}, Color::White(),
                                   p.region.texture);
    quad.uv = p.region.uv;
    Device().DrawQuad(quad);
    Device().SetRenderTarget(nullptr);
    const Rgba8 centre = Device().ReadPixels(target.get()).GetPixel(p.width / 2, p.height / 2);
    ASSERT_NEAR(centre.a, p.coverage, 1) << "glyph " << i;
  }
}

TEST_F(SdlDrawingTest, ClipRectangleLimitsDrawing) {
  TexturePtr target = Device().CreateRenderTarget(20, 20);
  Device().SetRenderTarget(target.get());
  Device().Clear(Color::White());
  Device().SetClipRect(RectF{5, 5, 10, 10});
  Device().DrawQuad(QuadDraw::Rect({0, 0, 20, 20}, Color::Black()));
  Device().SetClipRect(RectF{30, 30, 5, 5}); // entirely outside: draws nothing, not everything
  Device().DrawQuad(QuadDraw::Rect({0, 0, 20, 20}, Color::FromHex(0xFF0000FF)));
  Device().SetRenderTarget(nullptr);
  const Image picture = Device().ReadPixels(target.get());
  EXPECT_EQ(picture.GetPixel(4, 4), kWhite);
  EXPECT_EQ(picture.GetPixel(5, 5), kBlack);
  EXPECT_EQ(picture.GetPixel(14, 14), kBlack);
  EXPECT_EQ(picture.GetPixel(15, 15), kWhite);
}

TEST_F(SdlDrawingTest, ScreenIsLetterBoxedAndInputMapsToTheCanvas) {
  // A 200 x 200 surface holds the 1080 x 1920 canvas at scale 200/1920, centred with bars left and right.
  const Letterbox fit = Device().ScreenFit();
  EXPECT_FLOAT_EQ(fit.Scale(), 200.0f / 1920);
  Device().SetRenderTarget(nullptr);
  Device().Clear(Color::FromHex(0xFF0000FF));
  Device().DrawQuad(QuadDraw::Rect({-500, 0, 3000, 100}, Color::FromHex(0x00FF00FF))); // spills over the bars
  const Image canvas = platform_->CaptureFrame();
  EXPECT_NEAR(canvas.Width(), 1080 * fit.Scale(), 1.0);
  EXPECT_EQ(canvas.Height(), 200);
  EXPECT_EQ(canvas.GetPixel(canvas.Width() / 2, 100), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(canvas.GetPixel(canvas.Width() / 2, 2), (Rgba8{0, 255, 0, 255}));
  Image whole(200, 200);
  ASSERT_EQ(SDL_RenderReadPixels(Device().Renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, whole.Data(), whole.Pitch()), 0);
  EXPECT_EQ(whole.GetPixel(5, 100), kBlack); // bar
  EXPECT_EQ(whole.GetPixel(5, 2), kBlack);   // bar, not overdrawn by the spilling quad
  EXPECT_EQ(whole.GetPixel(100, 100), (Rgba8{255, 0, 0, 255}));

  const Vec2 centre = platform_->WindowPointToCanvas(100, 100);
  EXPECT_NEAR(centre.x, 540, 0.01);
  EXPECT_NEAR(centre.y, 960, 0.01);
  EXPECT_LT(platform_->WindowPointToCanvas(5, 100).x, 0); // a bar lies off the canvas
}

// Counts pixels of a 64 x 64 picture of one glyph whose alpha is set.
Image DrawGlyphPicture(SdlRenderDevice& device, Font& font, char32_t codepoint) {
  TexturePtr target = device.CreateRenderTarget(64, 64);
  device.SetRenderTarget(target.get());
  device.Clear(Color::White());
  font.DrawGlyph(device, font.GetGlyph(codepoint), {8, 52}, Color::Black());
  device.SetRenderTarget(nullptr);
  return device.ReadPixels(target.get());
}

int Inked(const Image& image) {
  int count = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) count += image.GetPixel(x, y).r < 128 ? 1 : 0;
  return count;
}

TEST_F(SdlDrawingTest, ChineseTextDrawsGlyphsNotBoxes) {
  Font& font = platform_->Fonts().GetFont(FontWeight::Regular, 48);
  EXPECT_TRUE(font.HasGlyph(U'画'));
  EXPECT_FALSE(font.HasGlyph(0x0378)); // unassigned: drawn as the .notdef box
  const Image box = DrawGlyphPicture(Device(), font, 0x0378);
  const Image hua = DrawGlyphPicture(Device(), font, U'画');
  const Image ren = DrawGlyphPicture(Device(), font, U'人');
  EXPECT_GT(Inked(hua), 150);
  EXPECT_GT(Inked(ren), 60);
  int differing = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) differing += (hua.GetPixel(x, y).r < 128) != (box.GetPixel(x, y).r < 128) ? 1 : 0;
  EXPECT_GT(differing, Inked(hua) / 3);
  EXPECT_NE(hua, ren);
  EXPECT_NEAR(font.Advance(U'画'), 48, 1); // CJK ideographs are one em wide
  EXPECT_GT(font.LineHeight(), 48);
}

TEST(SdlFonts, TheSimplifiedChineseFaceIsOpened) {
  ASSERT_EQ(TTF_Init(), 0);
  auto files = FontLocator::Locate();
  ASSERT_TRUE(files);
  TTF_Font* font = TTF_OpenFontIndex(files->regular.c_str(), 20, FontLocator::kSimplifiedChineseFace);
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(TTF_FontFaceFamilyName(font), "Noto Sans CJK SC");
  TTF_CloseFont(font);
  TTF_Quit();
}

// fontconfig, asked in-process (the path used where the Debian paths are missing), finds both collections.
TEST(SdlFonts, FontconfigFindsTheCollections) {
  for (const char* pattern : {"Noto Sans CJK SC:style=Regular", "Noto Sans CJK SC:style=Bold"}) {
    const auto file = FontLocator::FcMatch(pattern);
    ASSERT_TRUE(file) << pattern;
    EXPECT_EQ(std::filesystem::path(*file).filename().string().rfind("NotoSansCJK", 0), 0u) << *file;
  }
}

TEST_F(SdlDrawingTest, PngRoundTripIsExact) {
  Image image(7, 5, Rgba8{10, 20, 30, 255});
  image.SetPixel(3, 2, Rgba8{200, 100, 50, 128});
  ImageCodec& codec = platform_->Codec();
  const auto png = codec.EncodePng(image);
  ASSERT_TRUE(png);
  EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 4),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(codec.Decode(*png), image);
}

TEST_F(SdlDrawingTest, JpegKeepsThePictureAndQualityTradesSize) {
  Image image(64, 64, kWhite);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if ((x / 8 + y / 8) % 2 == 0) image.SetPixel(x, y, Rgba8{200, 40, 40, 255});
  ImageCodec& codec = platform_->Codec();
  const auto high = codec.EncodeJpeg(image, 95);
  const auto low = codec.EncodeJpeg(image, 10);
  ASSERT_TRUE(high && low);
  EXPECT_EQ((*high)[0], 0xFF);
  EXPECT_EQ((*high)[1], 0xD8); // JPEG start-of-image marker
  EXPECT_LT(low->size(), high->size());

  const std::string path = (std::filesystem::temp_directory_path() / "quibbo_sdl_test.jpg").string();
  ASSERT_TRUE(codec.SaveJpeg(image, path, 95));
  SDL_Surface* loaded = IMG_Load(path.c_str()); // decoded by SDL_image straight from the file
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->w, 64);
  SDL_FreeSurface(loaded);
  std::filesystem::remove(path);

  const auto decoded = codec.Decode(*high);
  ASSERT_TRUE(decoded);
  for (auto [x, y] : {std::pair{3, 3}, {12, 3}, {60, 60}, {52, 60}}) {
    const Rgba8 want = image.GetPixel(x, y), got = decoded->GetPixel(x, y);
    EXPECT_NEAR(got.r, want.r, 12);
    EXPECT_NEAR(got.g, want.g, 12);
    EXPECT_NEAR(got.b, want.b, 12);
  }
}

TEST_F(SdlDrawingTest, BadImageBytesAreReportedNotDecoded) {
  test::CapturingLogSink log;
  const std::vector<std::uint8_t> junk{1, 2, 3, 4, 5};
  EXPECT_FALSE(platform_->Codec().Decode(junk));
  EXPECT_TRUE(log.Contains("image decoding failed", LogLevel::Error));
}

TEST_F(SdlDrawingTest, ClipboardRoundTrip) {
  platform_->SetClipboardText("房间号 [@123456@]");
  EXPECT_EQ(platform_->GetClipboardText(), "房间号 [@123456@]");
}

TEST(UrlLauncher, RefusesArgumentsThatCouldBeOptionsOrBreakTheCommand) {
  test::CapturingLogSink log;
  UrlLauncher launcher;
  EXPECT_FALSE(launcher.Open("--help"));
  EXPECT_FALSE(launcher.Open("https://example.com/a b"));
  EXPECT_FALSE(launcher.Open("https://example.com/\n"));
  EXPECT_FALSE(launcher.Open(""));
  EXPECT_TRUE(log.Contains("refused", LogLevel::Warning));
}

} // namespace
} // namespace qb
