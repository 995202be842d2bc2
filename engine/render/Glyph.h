// A glyph ready to draw: its place in a glyph-atlas texture and its placement relative to the pen.
#pragma once

#include "engine/render/RectF.h"
#include "engine/render/Texture.h"

namespace qb {

struct Glyph {
  // The atlas page; nullptr for a glyph with no pixels (a space).
  const Texture* texture = nullptr;
  // Normalised region of the atlas page.
  RectF uv;
  // The quad relative to the pen on the baseline (y down: y is negative above the baseline), in pixels.
  RectF quad;
  float advance = 0;
};

} // namespace qb
