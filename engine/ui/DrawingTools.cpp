// Pointer strokes into stroke renderers, tool and thickness selection, clearing.
#include "engine/ui/DrawingTools.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace qb::ui {

// Turns pointer events into strokes: a press creates a child of strokeRoot and keeps its renderer
// in current_, drags and the release append points through AddPoint, and the release then lets go
// of it. Tool, thickness and brush colour are read at the press, so a later selection affects only
// later strokes. Points are stored in drawing units rather than pixels, which keeps them
// independent of the frame's size.
void DrawingTools::SelectTool(const DrawingTool* tool) {
  tool_ = tool;
  toolSelected.Raise(tool);
}

void DrawingTools::SelectThickness(float thickness) {
  thickness_ = thickness;
  thicknessSelected.Raise(thickness);
}

void DrawingTools::ClearCanvas() {
  // With no current stroke, a drag still in progress adds nothing after the clear; drawing resumes
  // at the next press.
  current_ = nullptr;
  GameObject* root = strokeRoot.Get();
  if (!root) return;
  for (std::size_t i = 0; i < root->childCount(); ++i) Destroy(root->GetChild(i));
}

Vector2 DrawingTools::ToDrawingUnits(Vector2 screen) {
  RectTransform* frame = nullptr;
  for (GameObject* object = strokeRoot.Get(); object && !frame; object = object->parent())
    frame = object->GetComponent<RectTransform>();
  if (!frame) return {};
  const Vector2 size = frame->size();
  // The shorter side spans the whole drawing range, so both axes share one scale. In a 1000 x 1600
  // frame the scale is 100: the point (500, 300) gives x 0 and y (800 - 300) / 100 = 5, and a
  // point at the very top, 8, is clamped to 5.
  const float scale = std::min(size.x, size.y) / StrokeRenderer::kDrawingUnits;
  if (scale <= 0) return {};
  const Vector2 p = frame->ScreenToRectPoint(screen);
  const float half = StrokeRenderer::kDrawingUnits / 2;
  return {std::clamp((p.x - size.x / 2) / scale, -half, half), std::clamp((size.y / 2 - p.y) / scale, -half, half)};
}

void DrawingTools::OnPointerDown(const PointerEventData& event) {
  GameObject* root = strokeRoot.Get();
  if (!root || !isActiveAndEnabled()) return;
  GameObject& object = root->CreateChild("Stroke");
  auto& stroke = object.AddComponent<StrokeRenderer>();
  if (tool_) stroke.line.sharedMaterial = tool_->material;
  Color color = brushColor ? brushColor() : Color::Black();
  if (tool_ && tool_->fixedColor) color = *tool_->fixedColor;
  stroke.line.SetColor(color);
  stroke.line.SetWidth(thickness_);
  current_ = Handle<StrokeRenderer>(&stroke);
  AddPoint(event.position);
}

void DrawingTools::OnDrag(const PointerEventData& event) { AddPoint(event.position); }

void DrawingTools::OnPointerUp(const PointerEventData& event) {
  AddPoint(event.position);
  current_ = nullptr;
}

void DrawingTools::AddPoint(Vector2 screen) {
  StrokeRenderer* stroke = current_.Get();
  if (!stroke) return;
  const Vector2 p = ToDrawingUnits(screen);
  LineRenderer& line = stroke->line;
  if (line.PositionCount() > 0) {
    const Vector3 last = line.GetPosition(line.PositionCount() - 1);
    // Distance is measured from the last stored point, not the last event, so slow movement adds
    // up: with a minimum of 0.02, a point at 0.015 is skipped and one at 0.03 is kept.
    if (std::hypot(p.x - last.x, p.y - last.y) < minPointDistance) return;
  }
  line.AddPosition({p.x, p.y, 0});
}

} // namespace qb::ui
