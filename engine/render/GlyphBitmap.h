// One rasterised glyph: an 8-bit coverage bitmap and where it sits relative to the pen on the baseline.
#pragma once

#include <cstdint>
#include <vector>

namespace qb {

struct GlyphBitmap {
  int width = 0;
  int height = 0;
  // width x height coverage values, rows top to bottom.
  std::vector<std::uint8_t> coverage;
  // Offset of the bitmap's left edge from the pen, and of its top edge above the baseline (pixels).
  int bearingX = 0;
  int bearingY = 0;
  // How far the pen moves after the glyph.
  float advance = 0;
};

} // namespace qb
