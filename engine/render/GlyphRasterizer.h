// A font face at one pixel size, turning code points into coverage bitmaps. The SDL layer implements it with
// SDL_ttf; tests may supply their own.
#pragma once

#include "engine/render/GlyphBitmap.h"

#include <optional>

namespace qb {

struct FontMetrics {
  int pixelSize = 0;
  // Distance between baselines of consecutive lines.
  float lineHeight = 0;
  // Above the baseline (positive) and below it (positive).
  float ascent = 0;
  float descent = 0;
};

class GlyphRasterizer {
public:
  virtual ~GlyphRasterizer() = default;
  virtual FontMetrics Metrics() const = 0;
  // Whether the face has its own glyph for the code point (not the .notdef box).
  virtual bool HasGlyph(char32_t codepoint) const = 0;
  // The glyph's bitmap (empty bitmap for blank glyphs such as a space); nullopt when rasterising fails.
  virtual std::optional<GlyphBitmap> Rasterize(char32_t codepoint) = 0;
};

} // namespace qb
