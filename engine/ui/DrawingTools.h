// Touch drawing on a canvas: each press starts a stroke, one StrokeRenderer on its own object under `strokeRoot`
// (in drawing order, later over earlier), with the current tool's material, the current thickness as its width and
// the brush colour at the stroke's start; dragging adds points. It sits on the drawing area's object, whose
// raycast target receives the pointer; disabling the component stops drawing.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Signal.h"
#include "engine/ui/DrawingTool.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/StrokeRenderer.h"

#include <functional>

namespace qb::ui {

class DrawingTools : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
  // Where strokes go; its rect (or its nearest ancestor's) frames the drawing units.
  Handle<GameObject> strokeRoot;
  // The colour a new stroke takes (the game's brush colour); black when unset.
  std::function<Color()> brushColor;
  // Points closer than this (drawing units) to the previous one are skipped.
  float minPointDistance = 0.02f;
  Signal<const DrawingTool*> toolSelected;
  Signal<float> thicknessSelected;

  void SelectTool(const DrawingTool* tool);
  void SelectThickness(float thickness);
  const DrawingTool* CurrentTool() const { return tool_; }
  float CurrentThickness() const { return thickness_; }
  // Removes every stroke.
  void ClearCanvas();

  // A canvas point (y down) in drawing units, clamped to -5 ... +5.
  Vector2 ToDrawingUnits(Vector2 screen);

  void OnPointerDown(const PointerEventData& event) override;
  void OnPointerUp(const PointerEventData& event) override;
  void OnDrag(const PointerEventData& event) override;

protected:
  void OnDisable() override { current_ = nullptr; }

private:
  void AddPoint(Vector2 screen);

  const DrawingTool* tool_ = nullptr;
  float thickness_ = 0.1f;
  Handle<StrokeRenderer> current_;
};

} // namespace qb::ui
