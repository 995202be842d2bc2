// The root of a user-interface tree: a rectangle covering the reference canvas (1080 x 1920, portrait), drawn and
// hit-tested in the order of `sortingOrder`, then scene order. Later canvases draw over earlier ones.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"

namespace qb::ui {

class Canvas : public Component {
public:
  Vector2 referenceResolution{1080, 1920};
  int sortingOrder = 0;
};

} // namespace qb::ui
