// Draws images: sprites, flat rounded shapes, fills, and their drop shadow.
#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"

namespace qb::ui {

// Paints an element back to front: an optional shadow, then one of four forms chosen by type and
// sprite. These are a partial fill, a quad for a sprite without borders, a bordered sprite, or a
// flat rounded shape.
void Image::Draw(UiPainter& painter, float alpha) {
  const Color c = DrawColor(alpha);
  if (c.a <= 0) return;
  RectTransform& rect = rectTransform();
  const RectF bounds = rect.ScreenRect();
  const Sprite* shown = activeSprite();
  if (const Shadow* shadow = gameObject().GetComponent<Shadow>(); shadow && shadow->isActiveAndEnabled()) {
    Color sc = shadow->effectColor;
    // The shadow fades with the canvas groups only; the image's own colour and tint do not affect
    // it.
    sc.a *= alpha;
    // Effect distances point up and screen rects count down, hence the minus: a y distance of -4
    // moves a shadow from 100 to 104, lower on screen.
    const RectF offset{bounds.x + shadow->effectDistance.x, bounds.y - shadow->effectDistance.y, bounds.width,
                       bounds.height};
    painter.FillSoftRect(offset, cornerRadius, shadow->blur, sc);
  }
  if (type == Type::Filled) {
    painter.DrawFilled(shown, bounds, cornerRadius, fillMethod, fillAmount, c, shading());
    return;
  }
  if (shown && shown->border.IsZero()) {
    // Simple sprites follow rotation and scale exactly.
    const auto corners = rect.ScreenCorners();
    QuadDraw quad;
    quad.texture = shown->texture.get();
    const RectF px = shown->PixelRect();
    const float tw = static_cast<float>(shown->texture->Width());
    const float th = static_cast<float>(shown->texture->Height());
    // Pixels become fractions of the texture: a 32 x 32 sprite at (64, 0) in a 256 x 128 texture
    // gives {0.25, 0, 0.125, 0.25}.
    quad.uv = {px.x / tw, px.y / th, px.width / tw, px.height / th};
    for (std::size_t i = 0; i < 4; ++i) quad.corners[i] = {corners[i].x, corners[i].y};
    quad.color = c;
    quad.shading = shading();
    painter.Device().DrawQuad(quad);
  } else if (shown) {
    painter.DrawSprite(*shown, bounds, c, shading());
  } else {
    painter.FillRoundedRect(bounds, cornerRadius, c, shading());
  }
}

} // namespace qb::ui
