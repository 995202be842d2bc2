// A raycast target that draws nothing: it stops pointers from reaching what lies below (a modal's backdrop).
#pragma once

#include "engine/ui/Graphic.h"

namespace qb::ui {

class RaycastBlocker : public Graphic {
public:
  void Draw(UiPainter&, float) override {}
};

} // namespace qb::ui
