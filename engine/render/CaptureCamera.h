// An orthographic camera that renders a set of line renderers (and optionally one picture filling its view) into
// its target render texture when asked. World y points up; the camera frames `orthographicSize` world units above
// and below `center` and as much as the target's aspect gives sideways. Every render clears the target to
// `backgroundColor` first, so a reused texture never shows an older picture.
#pragma once

#include "engine/render/Affine2.h"
#include "engine/render/Color.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Polyline.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/Vec2.h"

#include <span>
#include <vector>

namespace qb {

class CaptureCamera {
public:
  Vec2 center;
  float orthographicSize = 5;
  Color backgroundColor = Color::White();
  TexturePtr targetTexture;

  // Draws into `targetTexture` (nothing, logged, when it is missing or not a render target): the background, then
  // `picture` stretched over the view if given, then the lines in order, later over earlier. The device's
  // current target and clip are restored afterwards.
  bool Render(RenderDevice& device, std::span<const LineRenderer* const> lines, const Sprite* picture = nullptr);

  // World to target pixels for a target of the given size.
  Affine2 WorldToTarget(int targetWidth, int targetHeight) const;

private:
  std::vector<Vec2> points_;
  std::vector<Polyline> polylines_;
};

} // namespace qb
