// A region of a texture drawn as a picture, with optional nine-slice borders (in texture pixels) that keep their size
// when the sprite is stretched.
#pragma once

#include "engine/render/RectF.h"
#include "engine/render/Texture.h"

namespace qb {

struct SpriteBorder {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct Sprite {
  TexturePtr texture;
  // The region in texture pixels; an empty region means the whole texture.
  RectF rect;
  SpriteBorder border;

  RectF PixelRect() const {
    if ((rect.width <= 0 || rect.height <= 0) && texture)
      return {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return rect;
  }
};

} // namespace qb
