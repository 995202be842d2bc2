// Glyph metrics from the render layer's fonts.
#include "engine/ui/FontGlyphMetrics.h"

#include <cmath>

namespace qb::ui {

Font& FontGlyphMetrics::FontFor(float size) {
  return fonts_.GetFont(weight_, static_cast<int>(std::lround(std::fmax(1.f, size))));
}

} // namespace qb::ui
