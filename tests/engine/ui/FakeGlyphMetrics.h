// Glyph metrics with round numbers for layout tests: Latin is half the size wide, CJK the full size.
#pragma once

#include "engine/ui/GlyphMetrics.h"

namespace qb::ui::test {

class FakeGlyphMetrics : public GlyphMetrics {
public:
  float Advance(char32_t cp, float size) override { return cp < 0x2E80 ? size * 0.5f : size; }
  float LineHeight(float size) override { return size * 1.25f; }
  float Ascent(float size) override { return size; }
};

} // namespace qb::ui::test
