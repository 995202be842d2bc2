// A font face at one pixel size whose glyphs are rasterised on first use into a glyph atlas (shared with the
// provider's other fonts), so text draws as textured quads. Metrics come from the rasteriser. Main thread only (it uploads to the device).
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Glyph.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/GlyphRasterizer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Vec2.h"

#include <memory>
#include <string_view>
#include <unordered_map>

namespace qb {

class Font {
public:
  // Glyphs go into `atlas`, which the fonts of a provider share and which must outlive the font.
  Font(std::unique_ptr<GlyphRasterizer> rasterizer, GlyphAtlas& atlas);

  const FontMetrics& Metrics() const { return metrics_; }
  int PixelSize() const { return metrics_.pixelSize; }
  float LineHeight() const { return metrics_.lineHeight; }
  float Ascent() const { return metrics_.ascent; }
  float Descent() const { return metrics_.descent; }

  bool HasGlyph(char32_t codepoint) const { return rasterizer_->HasGlyph(codepoint); }
  // The glyph for a code point, rasterised into the atlas the first time. A glyph that cannot be rasterised is
  // drawn as nothing (and logged once).
  const Glyph& GetGlyph(char32_t codepoint);
  float Advance(char32_t codepoint) { return GetGlyph(codepoint).advance; }
  // The advance width of a UTF-8 string on one line (invalid bytes count as U+FFFD).
  float MeasureWidth(std::string_view utf8);

  // Draws one glyph with its pen at `pen` on the baseline, scaled by `scale`.
  void DrawGlyph(RenderDevice& device, const Glyph& glyph, Vec2 pen, Color color, float scale = 1) const;
  // Draws a UTF-8 string on one line from the pen position on the baseline; returns the pen after it.
  Vec2 DrawString(RenderDevice& device, std::string_view utf8, Vec2 pen, Color color, float scale = 1);

private:
  std::unique_ptr<GlyphRasterizer> rasterizer_;
  GlyphAtlas& atlas_;
  FontMetrics metrics_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

} // namespace qb
