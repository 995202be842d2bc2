// Draws a stroke's thick polyline in the rect that frames its drawing.
#include "engine/ui/StrokeRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Affine2.h"
#include "engine/render/LineTessellator.h"
#include "engine/render/Mesh.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>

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

  // Main thread only, like all drawing: one scratch mesh serves every stroke.
  static LineTessellator tessellator;
  static Mesh mesh;
  mesh.Clear();
  tessellator.SetFeather(painter.Device().EdgeFeather());
  tessellator.Append(line, map, mesh);
  if (mesh.Empty()) return;
  const Color factor = DrawColor(alpha);
  if (!(factor == Color::White())) {
    for (Vertex& v : mesh.vertices) {
      const Color c = Color::FromRgba8(v.color) * factor;
      v.color = c.ToRgba8();
    }
  }
  painter.Device().DrawTriangles(nullptr, mesh.vertices, mesh.indices, line.sharedMaterial->GetShading());
}

} // namespace qb::ui
