// A line renderer in the user interface: one stroke of a drawing. Its positions are drawing units, -5 ... +5 on
// both axes (y up), framing the largest centred square of the nearest ancestor's rect; widths are drawing units.
#pragma once

#include "engine/render/LineRenderer.h"
#include "engine/ui/Graphic.h"

namespace qb::ui {

class StrokeRenderer : public Graphic {
public:
  static constexpr float kDrawingUnits = 10;

  StrokeRenderer() { raycastTarget = false; }

  LineRenderer line;

  void Draw(UiPainter& painter, float alpha) override;
  bool Raycast(Vector2) override { return false; }
};

} // namespace qb::ui
