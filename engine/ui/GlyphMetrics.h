// What text layout needs to know of a font: advances and vertical metrics at a size, in canvas units.
#pragma once

namespace qb::ui {

class GlyphMetrics {
public:
  virtual ~GlyphMetrics() = default;
  virtual float Advance(char32_t cp, float size) = 0;
  // Distance from one baseline to the next, and from a line's top to its baseline.
  virtual float LineHeight(float size) = 0;
  virtual float Ascent(float size) = 0;
};

} // namespace qb::ui
