// Orthographic capture of line renderers into a render texture.
#include "engine/render/CaptureCamera.h"

#include "engine/core/Log.h"

namespace qb {

// Draws line renderers into a texture by mapping world points to target pixels and sending them to
// the device as polylines. Render switches the device to the target, clears it, lays down the
// optional picture, batches the lines, then puts back the earlier target and clip. The map flips y
// and centres the view: with size 5 and a target 100 pixels high the scale is 10, so a point 5
// units above center lands at y = 0.
Affine2 CaptureCamera::WorldToTarget(int targetWidth, int targetHeight) const {
  const float size = orthographicSize > 0 ? orthographicSize : 1;
  const float scale = static_cast<float>(targetHeight) / (2 * size);
  return Affine2::ScaleOffset(scale, -scale, targetWidth * 0.5f - center.x * scale,
                              targetHeight * 0.5f + center.y * scale);
}

bool CaptureCamera::Render(RenderDevice& device, std::span<const LineRenderer* const> lines, const Sprite* picture) {
  if (!targetTexture || !targetTexture->IsRenderTarget()) {
    log::Error("capture camera: no render texture to draw into");
    return false;
  }
  Texture* previous = device.RenderTarget();
  const auto clip = device.ClipRect();
  device.SetRenderTarget(targetTexture.get());
  device.Clear(backgroundColor);
  const int width = targetTexture->Width();
  const int height = targetTexture->Height();
  if (picture != nullptr && picture->texture) {
    const RectF source = picture->PixelRect();
    QuadDraw quad = QuadDraw::Rect({0, 0, static_cast<float>(width), static_cast<float>(height)}, Color::White(),
                                   picture->texture.get());
    const float tw = static_cast<float>(picture->texture->Width());
    const float th = static_cast<float>(picture->texture->Height());
    // Texture coordinates are fractions of the whole texture, so a sprite that is part of a larger
    // sheet shows just its own rectangle.
    quad.uv = {source.x / tw, source.y / th, source.width / tw, source.height / th};
    device.DrawQuad(quad);
  }
  const Affine2 map = WorldToTarget(width, height);
  // Consecutive lines of one shading go out as one batch, keeping the drawing order.
  Shading batchShading = Shading::Normal;
  const auto flush = [&] {
    if (!polylines_.empty()) device.DrawPolylines(points_, polylines_, batchShading);
    points_.clear();
    polylines_.clear();
  };
  for (const LineRenderer* line : lines) {
    if (line == nullptr) continue;
    const Shading shading = line->sharedMaterial ? line->sharedMaterial->GetShading() : Shading::Normal;
    // The flush must come before batchShading changes, because it draws the waiting lines with the
    // old value.
    if (shading != batchShading) flush();
    batchShading = shading;
    polylines_.push_back(AppendMapped(*line, map, points_));
  }
  flush();
  // Target before clip, so that the saved clip is set on the target it was read from.
  device.SetRenderTarget(previous);
  device.SetClipRect(clip);
  return true;
}

} // namespace qb
