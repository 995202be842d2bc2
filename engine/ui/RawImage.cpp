// Draws a raw texture over its rect.
#include "engine/ui/RawImage.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"

namespace qb::ui {

void RawImage::Draw(UiPainter& painter, float alpha) {
  const Color c = DrawColor(alpha);
  if (!texture || c.a <= 0) return;
  painter.DrawTexture(texture.get(), uvRect, rectTransform().ScreenRect(), c, shading());
}

} // namespace qb::ui
