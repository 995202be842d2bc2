// Draws a stroke's thick polyline in the rect that frames its drawing.
#include "engine/ui/StrokeRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Affine2.h"
#include "engine/render/Polyline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <vector>

namespace qb::ui {

void StrokeRenderer::Draw(UiPainter& painter, float alpha) {
  if (line.PositionCount() == 0) return;
  RectTransform* frame = nullptr;
  for (GameObject* object = &gameObject(); object && !frame; object = object->parent())
    frame = object->GetComponent<RectTransform>();
  if (!frame) return;
  const RectF box = frame->ScreenRect();
  const float scale = std::min(box.width, box.height) / kDrawingUnits;
  const Affine2 map{scale, 0, 0, -scale, box.x + box.width / 2, box.y + box.height / 2};

  // Main thread only, like all drawing: one scratch list serves every stroke.
  static std::vector<Vec2> points;
  points.clear();
  Polyline polyline = AppendMapped(line, map, points);
  const Color factor = DrawColor(alpha);
  if (!(factor == Color::White())) {
    polyline.startColor = (Color::FromRgba8(polyline.startColor) * factor).ToRgba8();
    polyline.endColor = (Color::FromRgba8(polyline.endColor) * factor).ToRgba8();
  }
  painter.Device().DrawPolylines(points, std::span(&polyline, 1), line.sharedMaterial->GetShading());
}

} // namespace qb::ui
