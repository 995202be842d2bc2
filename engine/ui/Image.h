// A picture: a sprite (or, without one, a flat shape with rounded corners drawn by our own code), tinted by its
// colour, optionally nine-sliced or partly filled. `overrideSprite` is shown in place of `sprite` while set.
#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiPainter.h"

#include <optional>

namespace qb::ui {

class Image : public Graphic {
public:
  enum class Type : std::uint8_t { Simple, Filled };

  std::optional<Sprite> sprite;
  std::optional<Sprite> overrideSprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;
  // For the flat shape drawn when there is no sprite.
  float cornerRadius = 0;

  const Sprite* activeSprite() const {
    if (overrideSprite && overrideSprite->texture) return &*overrideSprite;
    if (sprite && sprite->texture) return &*sprite;
    return nullptr;
  }

  void Draw(UiPainter& painter, float alpha) override;
};

} // namespace qb::ui
