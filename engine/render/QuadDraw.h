// One textured or solid quad for the render device: four corners (any orientation), a texture region, a colour.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/RectF.h"
#include "engine/render/Shading.h"
#include "engine/render/Texture.h"
#include "engine/render/Vec2.h"

#include <array>

namespace qb {

struct QuadDraw {
  // None: a solid quad in `color`.
  const Texture* texture = nullptr;
  // The texture region in normalised coordinates (0 ... 1, y down).
  RectF uv{0, 0, 1, 1};
  // Top-left, top-right, bottom-right, bottom-left, in target units.
  std::array<Vec2, 4> corners{};
  // Multiplies the texture (alpha included).
  Color color = Color::White();
  Shading shading = Shading::Normal;

  static QuadDraw Rect(const RectF& destination, Color color, const Texture* texture = nullptr) {
    QuadDraw quad;
    quad.texture = texture;
    quad.color = color;
    quad.corners = {Vec2{destination.x, destination.y}, Vec2{destination.Right(), destination.y},
                    Vec2{destination.Right(), destination.Bottom()}, Vec2{destination.x, destination.Bottom()}};
    return quad;
  }
};

} // namespace qb
