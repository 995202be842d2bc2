// One vertex of triangle geometry: position in target units, colour, normalised texture coordinate. Its layout
// matches SDL_Vertex, so the SDL device passes vertex arrays through without copying.
#pragma once

#include "engine/render/Rgba8.h"
#include "engine/render/Vec2.h"

namespace qb {

struct Vertex {
  Vec2 position;
  Rgba8 color;
  Vec2 uv;
};

static_assert(sizeof(Vertex) == 20, "Vertex must stay layout-compatible with SDL_Vertex");

} // namespace qb
