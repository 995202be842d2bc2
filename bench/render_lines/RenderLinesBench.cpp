// Draws a deterministic 60-second drawing (200 strokes, 6,000 points, widths 1 to 20 px) into a 512 x 512 render
// texture through the headless SDL render device and reads it back; Cairo draws the same strokes in the same run.
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/core/Log.h"
#include "engine/render/CaptureCamera.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qb {
namespace {

constexpr int kSize = 512;
constexpr int kStrokes = 200;
constexpr int kPointsPerStroke = 30;

struct Drawing {
  std::vector<std::unique_ptr<LineRenderer>> lines;
  std::vector<const LineRenderer*> view;
};

// A seeded random walk per stroke with smoothly turning direction, like a finger sketching: world units over the
// capture camera's [-5, 5] square.
Drawing MakeDrawing() {
  std::uint32_t state = 20240607u;
  const auto next = [&]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 4294967296.0f;
  };
  Drawing drawing;
  const float pixel = 10.0f / kSize;
  for (int s = 0; s < kStrokes; ++s) {
    auto line = std::make_unique<LineRenderer>();
    float x = next() * 8 - 4, y = next() * 8 - 4;
    float heading = next() * 6.2831853f;
    const float step = (2 + next() * 6) * pixel;
    for (int i = 0; i < kPointsPerStroke; ++i) {
      line->AddPosition({x, y, 0});
      heading += (next() - 0.5f) * 0.8f;
      x = std::clamp(x + std::cos(heading) * step, -5.0f, 5.0f);
      y = std::clamp(y + std::sin(heading) * step, -5.0f, 5.0f);
    }
    line->SetWidth((1 + 19 * next()) * pixel); // 1 ... 20 px
    line->SetColor(Color{next(), next(), next(), 1});
    drawing.view.push_back(line.get());
    drawing.lines.push_back(std::move(line));
  }
  return drawing;
}

double CairoDraw(const Drawing& drawing, const CaptureCamera& camera, std::vector<std::uint8_t>& out) {
  const auto start = std::chrono::steady_clock::now();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const Affine2 map = camera.WorldToTarget(kSize, kSize);
  for (const LineRenderer* line : drawing.view) {
    const auto points = line->Positions();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Vec2 p = map.Apply({points[i].x, points[i].y});
      if (i == 0)
        cairo_move_to(cr, p.x, p.y);
      else
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_set_line_width(cr, line->startWidth * map.LengthScale());
    cairo_set_source_rgba(cr, line->startColor.r, line->startColor.g, line->startColor.b, line->startColor.a);
    cairo_stroke(cr);
  }
  cairo_surface_flush(surface);
  // Read back as our device does: copy the pixels out.
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out.assign(data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * kSize);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderLines(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  log::SetMinimumLevel(LogLevel::Warning);
  SdlPlatformOptions options;
  options.headless = true;
  auto platform = SdlPlatform::Create(options);
  if (!platform) {
    state.SkipWithError("no headless SDL platform");
    return;
  }
  const Drawing drawing = MakeDrawing();
  CaptureCamera camera;
  camera.targetTexture = platform->Device().CreateRenderTarget(kSize, kSize);
  std::vector<std::uint8_t> cairoPixels;
  double ours = 0;
  double cairo = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    camera.Render(platform->Device(), drawing.view);
    Image picture = platform->Device().ReadPixels(camera.targetTexture.get());
    benchmark::DoNotOptimize(picture.Data());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ours += elapsed;
    state.SetIterationTime(elapsed);
    cairo += CairoDraw(drawing, camera, cairoPixels);
    benchmark::DoNotOptimize(cairoPixels.data());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["points_per_s"] = kStrokes * kPointsPerStroke * n / ours;
  state.counters["ms_per_drawing"] = ours / n * 1000;
  state.counters["cairo_ms_per_drawing"] = cairo / n * 1000;
  state.counters["ratio_vs_cairo"] = ours / cairo;
}

BENCHMARK(BM_RenderLines)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qb

BENCHMARK_MAIN();
