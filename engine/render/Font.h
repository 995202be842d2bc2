// A font face at one pixel size whose glyphs are rasterised on first use into atlas textures, so text draws
// as textured quads. Metrics come from the rasteriser. Main thread only (it uploads to the device).
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Glyph.h"
#include "engine/render/GlyphRasterizer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Vec2.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qb {

class Font {
public:
  Font(RenderDevice& device, std::unique_ptr<GlyphRasterizer> rasterizer);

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

  // The atlas pages made so far.
  std::size_t AtlasPageCount() const { return pages_.size(); }

private:
  struct Page {
    TexturePtr texture;
    int shelfY = 0;
    int shelfHeight = 0;
    int cursorX = 0;
  };
  bool Place(int width, int height, Page*& page, int& x, int& y);

  RenderDevice& device_;
  std::unique_ptr<GlyphRasterizer> rasterizer_;
  FontMetrics metrics_;
  int pageSize_;
  std::vector<Page> pages_;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

} // namespace qb
