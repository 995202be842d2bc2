// A drop shadow under the graphic on the same object: the graphic's shape again, offset by `effectDistance`
// (x right, y up, canvas units), in `effectColor`, blurred over `blur` units.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"
#include "engine/render/Color.h"

namespace qb::ui {

class Shadow : public Component {
public:
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{4, -4};
  float blur = 8;
};

} // namespace qb::ui
