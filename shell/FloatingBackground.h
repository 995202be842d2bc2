// The sketch background behind the views, with two counters: requests to hide the sketch image (the drawing view
// hides it), and requests for the full background (at none it is in light mode: a faint group and the light
// clear colour; the start menu shows it so).
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiSystem.h"
#include "engine/core/Handle.h"
#include "engine/core/GameObject.h"
#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace qb {

class FloatingBackground : public Component {
public:
  static constexpr float kSketchFadeSeconds = 0.25f;
  static constexpr float kLightModeSeconds = 0.75f;
  static constexpr float kLightModeAlpha = 0.25f;

  Handle<ui::CanvasGroup> canvasGroup;
  Handle<ui::RawImage> rawImage;
  // Whose clear colour shows around the views: the UI's clear colour (not owned; outlives the scene).
  ui::UiSystem* mainCamera = nullptr;
  Color sketchColor = Color::White();
  Color normalColor = Color::White();
  Color lightModeColor = Color::White();
  int disableMask = 0;
  int lightMask = 1;

  // The background behind every view (first child of the canvas): a group with the sketch picture (none until a
  // texture is given), the clear colour of `camera`, in the theme's paper colours.
  static FloatingBackground& Build(GameObject& canvas, ui::UiSystem* camera, TexturePtr sketch = nullptr);

  void RequireDisable();
  // The release of RequireDisable.
  void RequireEnable();
  void RequireLightMode();
  void ReleaseLightMode();

private:
  void TweenCamera(Color to, float duration);
  void KillCameraTweens();
};

} // namespace qb
