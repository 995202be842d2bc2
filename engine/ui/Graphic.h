// The base of everything the user interface draws: a colour, an optional material (such as grey), and whether it
// is a raycast target (pointers stop at it). Drawn in hierarchy and sibling order by the UI system.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector2.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"

namespace qb::ui {

class RectTransform;
class UiPainter;

class Graphic : public Component {
public:
  Color color = Color::White();
  bool raycastTarget = true;
  // nullptr draws as given; Material::Grey() desaturates.
  const Material* material = nullptr;
  // Multiplies the colour; controls set it from their state (pressed, disabled).
  Color tint = Color::White();

  // The colour to draw with under `alpha`, the product of the canvas groups above.
  Color DrawColor(float alpha) const {
    Color c = color * tint;
    c.a *= alpha;
    return c;
  }

  RectTransform& rectTransform();
  Shading shading() const { return material ? material->GetShading() : Shading::Normal; }

  // Draws with `alpha`, the product of the canvas groups above.
  virtual void Draw(UiPainter& painter, float alpha) = 0;
  // Whether a canvas point (y down) hits this graphic.
  virtual bool Raycast(Vector2 screen);

private:
  RectTransform* rect_ = nullptr;
};

} // namespace qb::ui
