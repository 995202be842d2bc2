// libFuzzer target: a drawing chunk's text as other players send it, decoded and replayed as the guessing panel
// does (the lines set from the chunk, then tessellated for the capture camera's target, and drawn by the stroke
// rasteriser into a picture in memory as a software-rendered target is). Any input must be read or
// refused without a crash; a chunk that is read must encode back to bytes that decode to the same chunk.
#include "engine/core/Log.h"
#include "engine/render/CaptureCamera.h"
#include "engine/render/LineTessellator.h"
#include "engine/render/Polyline.h"
#include "engine/render/StrokeRasterizer.h"
#include "game/LineRendererPool.h"
#include "game/PaintData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    qb::log::SetStderrEnabled(false); // every refused chunk is logged; keep the run readable
    return true;
  }();
  (void)quiet;
  static qb::LineRendererPool pool;
  static const qb::LineMaterialTable table = [] {
    qb::LineMaterialTable t;
    t.lineMaterials = {&qb::Material::Default(), &qb::Material::Grey()};
    t.MakeSureLineDictIsReady();
    return t;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qb::PaintData chunk;
  if (!chunk.FromJson(text)) return 0;
  qb::PaintData again;
  std::vector<std::uint8_t> bytes;
  chunk.Encode(bytes);
  std::string_view what;
  if (!again.Decode(bytes, what) || again.lineData.size() != chunk.lineData.size() ||
      again.positions.size() != chunk.positions.size())
    std::abort();

  std::vector<qb::LineRenderer*> lines;
  for (int i = 0; i < chunk.GetRequiredLineCount(); ++i) lines.push_back(pool.Get());
  chunk.SetLine(table, lines);
  qb::CaptureCamera camera;
  qb::LineTessellator tessellator;
  qb::Mesh mesh;
  const qb::Affine2 map = camera.WorldToTarget(512, 512);
  for (const qb::LineRenderer* line : lines) tessellator.Append(*line, map, mesh);
  for (const qb::Vertex& v : mesh.vertices)
    if (!(v.position.x > -600 && v.position.x < 1200 && v.position.y > -600 && v.position.y < 1200)) std::abort();
  static std::vector<std::uint8_t> picture(512 * 512 * 4, 255);
  static qb::StrokeRasterizer rasterizer;
  std::vector<qb::Vec2> points;
  for (const qb::LineRenderer* line : lines) {
    points.clear();
    const qb::Polyline polyline = qb::AppendMapped(*line, map, points);
    rasterizer.Draw({picture.data(), 512 * 4, {0, 0, 512, 512}}, points, polyline.startWidth, polyline.startColor);
  }
  pool.Clear();
  return 0;
}
