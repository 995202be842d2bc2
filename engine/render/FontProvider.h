// Fonts by weight and pixel size, made on first request and kept. The SDL layer opens Noto Sans CJK SC.
#pragma once

#include "engine/render/Font.h"

namespace qb {

enum class FontWeight { Regular, Bold };

class FontProvider {
public:
  virtual ~FontProvider() = default;
  // Sizes are clamped to 1 ... 512 pixels.
  virtual Font& GetFont(FontWeight weight, int pixelSize) = 0;
};

} // namespace qb
