// A texture drawn over the rect (a render texture of a drawing, an avatar), tinted by the colour.
#pragma once

#include "engine/render/RectF.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace qb::ui {

class RawImage : public Graphic {
public:
  TexturePtr texture;
  RectF uvRect{0, 0, 1, 1};

  void Draw(UiPainter& painter, float alpha) override;
};

} // namespace qb::ui
