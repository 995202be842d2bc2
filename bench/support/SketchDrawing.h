// The benchmarks' drawing: a deterministic 60-second sketch of 200 strokes of 30 points (6,000 points), each a
// seeded random walk with a smoothly turning direction, like a finger sketching, over the capture camera's -5 ... +5
// square, widths 1 to 20 px of a 512-pixel target.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace qb::bench {

inline constexpr int kSketchStrokes = 200;
inline constexpr int kSketchPointsPerStroke = 30;

struct SketchDrawing {
  std::vector<std::unique_ptr<LineRenderer>> lines;
  std::vector<const LineRenderer*> view;
};

inline SketchDrawing MakeSketch(int targetPixels = 512) {
  std::uint32_t state = 20240607u;
  const auto next = [&]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 4294967296.0f;
  };
  SketchDrawing drawing;
  const float pixel = 10.0f / static_cast<float>(targetPixels);
  for (int s = 0; s < kSketchStrokes; ++s) {
    auto line = std::make_unique<LineRenderer>();
    float x = next() * 8 - 4, y = next() * 8 - 4;
    float heading = next() * 6.2831853f;
    const float step = (2 + next() * 6) * pixel;
    for (int i = 0; i < kSketchPointsPerStroke; ++i) {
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

} // namespace qb::bench
