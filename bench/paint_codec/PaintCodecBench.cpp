// Drawing chunks of a 60-second drawing (200 strokes, 6,000 points): capture-encode (the cut into chunks and their
// Base64 texts) and decode-to-strokes (the texts back into line renderers, warm: the chunks and lines are reused),
// with the wire bytes per point and the allocations of one warm decode (goal 0). In the same run the same strokes go
// through a common alternative, a polyline text ("x,y x,y ...;" per stroke, three decimals) compressed with zlib's
// deflate, decoded by inflating and parsing back into the same line renderers; decode_ratio_vs_polyline is our decode
// time over theirs (goal at most 0.1).
#include "bench/support/SketchDrawing.h"
#include "game/PaintData.h"
#include "tests/support/CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace qb {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr double kPoints = bench::kSketchStrokes * bench::kSketchPointsPerStroke;

LineMaterialTable Table() {
  LineMaterialTable table;
  table.lineMaterials = {&Material::Default()};
  table.MakeSureLineDictIsReady();
  return table;
}

std::vector<std::string> Encode(const LineMaterialTable& table, const bench::SketchDrawing& drawing) {
  std::vector<PaintData> chunks;
  CutIntoChunks(table, drawing.view, chunks);
  std::vector<std::string> texts;
  texts.reserve(chunks.size());
  for (const PaintData& chunk : chunks) texts.push_back(chunk.ToJson());
  return texts;
}

// The strokes' replay targets, one per stroke, reused by every decode.
struct Replay {
  std::vector<LineRenderer> lines;
  std::vector<LineRenderer*> pointers;
  explicit Replay(std::size_t count) : lines(count) {
    for (LineRenderer& line : lines) pointers.push_back(&line);
  }
};

// Decodes every chunk into its slice of the replay lines.
void Decode(const LineMaterialTable& table, const std::vector<std::string>& texts, std::vector<PaintData>& chunks,
            Replay& replay) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    chunks[i].FromJson(texts[i]);
    const auto count = static_cast<std::size_t>(chunks[i].GetRequiredLineCount());
    chunks[i].SetLine(table, std::span(replay.pointers).subspan(at, count));
    at += count;
  }
}

// The polyline alternative.
std::string PolylineText(const bench::SketchDrawing& drawing) {
  std::string text;
  char buffer[64];
  for (const LineRenderer* line : drawing.view) {
    std::snprintf(buffer, sizeof buffer, "%.3f|%.3f,%.3f,%.3f|", line->startWidth, line->startColor.r,
                  line->startColor.g, line->startColor.b);
    text += buffer;
    for (const Vector3& p : line->Positions()) {
      std::snprintf(buffer, sizeof buffer, "%.3f,%.3f ", p.x, p.y);
      text += buffer;
    }
    text += ';';
  }
  return text;
}

std::vector<std::uint8_t> Deflate(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

void InflateAndParse(const std::vector<std::uint8_t>& deflated, std::string& text, Replay& replay) {
  uLongf size = text.size();
  uncompress(reinterpret_cast<Bytef*>(text.data()), &size, deflated.data(), deflated.size());
  const char* p = text.data();
  const char* end = p + size;
  const auto number = [&](float& value) {
    auto [next, ec] = std::from_chars(p, end, value);
    p = next + 1; // the separator
    return ec == std::errc();
  };
  std::size_t stroke = 0;
  while (p < end && stroke < replay.lines.size()) {
    LineRenderer& line = replay.lines[stroke++];
    float width = 0;
    Color color;
    number(width);
    number(color.r);
    number(color.g);
    number(color.b);
    line.SetWidth(width);
    line.SetColor(color);
    int count = 0;
    while (p < end && *p != ';') {
      float x = 0, y = 0;
      number(x);
      number(y);
      if (count >= line.PositionCount()) line.SetPositionCount(count + 1);
      line.SetPosition(count++, {x, y, 0});
    }
    line.SetPositionCount(count);
    ++p; // ';'
  }
}

void BM_PaintCodec(benchmark::State& state) {
  const bench::SketchDrawing drawing = bench::MakeSketch();
  const LineMaterialTable table = Table();
  std::vector<std::string> texts = Encode(table, drawing);
  std::vector<PaintData> chunks(texts.size());
  Replay ours(drawing.view.size());
  Replay theirs(drawing.view.size());
  const std::string polyline = PolylineText(drawing);
  const std::vector<std::uint8_t> deflated = Deflate(polyline);
  std::string inflated(polyline.size(), '\0');
  Decode(table, texts, chunks, ours); // warm
  InflateAndParse(deflated, inflated, theirs);

  double encode = 0, decode = 0, polylineDecode = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    texts = Encode(table, drawing);
    encode += Seconds(start);
    benchmark::DoNotOptimize(texts.data());

    const std::uint64_t before = test::AllocationCount();
    start = Clock::now();
    Decode(table, texts, chunks, ours);
    decode += Seconds(start);
    allocations += test::AllocationCount() - before;
    benchmark::DoNotOptimize(ours.lines.data());

    start = Clock::now();
    InflateAndParse(deflated, inflated, theirs);
    polylineDecode += Seconds(start);
    benchmark::DoNotOptimize(theirs.lines.data());
  }
  std::size_t wire = 0;
  for (const std::string& text : texts) wire += text.size();
  const double n = static_cast<double>(state.iterations());
  state.counters["points_per_s_encode"] = kPoints * n / encode;
  state.counters["points_per_s_decode"] = kPoints * n / decode;
  state.counters["bytes_per_point"] = static_cast<double>(wire) / kPoints;
  state.counters["allocs_per_decode"] = static_cast<double>(allocations) / n;
  state.counters["decode_ratio_vs_polyline"] = decode / polylineDecode;
  state.counters["polyline_bytes_per_point"] = static_cast<double>(deflated.size()) / kPoints;
}

BENCHMARK(BM_PaintCodec)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qb

BENCHMARK_MAIN();
