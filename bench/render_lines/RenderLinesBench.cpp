// Draws a deterministic 60-second drawing (200 strokes, 6,000 points, widths 1 to 20 px) into a 512 x 512 render
// texture through the headless SDL render device, anti-aliased, and reads it back; Cairo draws the same strokes in
// the same run with its default anti-aliasing, and the two pictures are compared. The replay case decodes the drawing's
// chunks and replays them as the guessing panel does (decode, set the pooled lines, render once).
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/core/Log.h"
#include "bench/support/SketchDrawing.h"
#include "engine/render/CaptureCamera.h"
#include "game/LineRendererPool.h"
#include "game/PaintData.h"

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
using Drawing = bench::SketchDrawing;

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
  const Drawing drawing = bench::MakeSketch(kSize);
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
  // How far the two pictures are apart: the mean difference of a colour channel (0 ... 255). Both backgrounds are
  // opaque, so Cairo's premultiplied B, G, R compare directly.
  const Image picture = platform->Device().ReadPixels(camera.targetTexture.get());
  double difference = 0;
  for (std::size_t i = 0; i + 3 < picture.SizeBytes() && i + 3 < cairoPixels.size(); i += 4)
    for (std::size_t k = 0; k < 3; ++k) difference += std::abs(picture.Data()[i + k] - cairoPixels[i + 2 - k]);
  state.counters["mean_channel_difference"] = difference / (kSize * kSize * 3.0);
  const double n = static_cast<double>(state.iterations());
  state.counters["points_per_s"] = bench::kSketchStrokes * bench::kSketchPointsPerStroke * n / ours;
  state.counters["ms_per_drawing"] = ours / n * 1000;
  state.counters["cairo_ms_per_drawing"] = cairo / n * 1000;
  state.counters["ratio_vs_cairo"] = ours / cairo;
}

BENCHMARK(BM_RenderLines)->UseManualTime()->Unit(benchmark::kMillisecond);

// Decode + replay of the same drawing's chunks into a 512 x 512 render texture.
void BM_ReplayChunks(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  log::SetMinimumLevel(LogLevel::Warning);
  SdlPlatformOptions options;
  options.headless = true;
  auto platform = SdlPlatform::Create(options);
  if (!platform) {
    state.SkipWithError("no headless SDL platform");
    return;
  }
  const Drawing drawing = bench::MakeSketch(kSize);
  LineMaterialTable table;
  table.lineMaterials = {&Material::Default()};
  table.MakeSureLineDictIsReady();
  std::vector<PaintData> chunks;
  CutIntoChunks(table, drawing.view, chunks);
  std::vector<std::string> texts;
  for (const PaintData& chunk : chunks) texts.push_back(chunk.ToJson());
  CaptureCamera camera;
  camera.targetTexture = platform->Device().CreateRenderTarget(kSize, kSize);
  LineRendererPool pool;
  std::vector<PaintData> decoded(texts.size());
  std::vector<LineRenderer*> used;
  std::vector<LineRenderer*> current;
  std::vector<const LineRenderer*> view;
  for (auto _ : state) {
    used.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      decoded[i].FromJson(texts[i]);
      current.clear();
      for (int k = 0; k < decoded[i].GetRequiredLineCount(); ++k) current.push_back(pool.Get());
      decoded[i].SetLine(table, current);
      used.insert(used.end(), current.begin(), current.end());
    }
    view.assign(used.begin(), used.end());
    camera.Render(platform->Device(), view);
    Image picture = platform->Device().ReadPixels(camera.targetTexture.get());
    benchmark::DoNotOptimize(picture.Data());
    pool.Clear();
  }
  state.counters["strokes"] = static_cast<double>(used.size());
}

BENCHMARK(BM_ReplayChunks)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qb

BENCHMARK_MAIN();
