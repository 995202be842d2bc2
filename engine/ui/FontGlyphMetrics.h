// Glyph metrics for text layout, read from the render layer's fonts at the nearest whole pixel size.
#pragma once

#include "engine/render/FontProvider.h"
#include "engine/ui/GlyphMetrics.h"

namespace qb::ui {

class FontGlyphMetrics : public GlyphMetrics {
public:
  FontGlyphMetrics(FontProvider& fonts, FontWeight weight) : fonts_(fonts), weight_(weight) {}

  float Advance(char32_t cp, float size) override { return FontFor(size).Advance(cp); }
  float LineHeight(float size) override { return FontFor(size).LineHeight(); }
  float Ascent(float size) override { return FontFor(size).Ascent(); }

  Font& FontFor(float size);

private:
  FontProvider& fonts_;
  FontWeight weight_;
};

} // namespace qb::ui
