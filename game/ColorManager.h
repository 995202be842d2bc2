// The brush colour, one per app: the colour a new stroke takes. It starts opaque black and lives for the run.
#pragma once

#include "engine/render/Color.h"

namespace qb {

class ColorManager {
public:
  static ColorManager& Instance();

  void SetColor(Color color) { currentColor_ = color; }
  // The stored colour, alpha included (the palette's pixel as picked).
  Color StoredColor() const { return currentColor_; }
  // The colour strokes take: the current colour at alpha 1.
  Color CurrentColor() const { return {currentColor_.r, currentColor_.g, currentColor_.b, 1}; }

private:
  Color currentColor_ = Color::Black();
};

} // namespace qb
