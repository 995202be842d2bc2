// The drawing API's 2D point and size: the engine's Vector2 (canvas units on screen, pixels in a render texture,
// world units for lines).
#pragma once

#include "engine/core/Vector2.h"

namespace qb {

using Vec2 = Vector2;

} // namespace qb
