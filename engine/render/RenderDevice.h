// The drawing API the user interface and the game draw through. Coordinates are target units: on the screen the
// reference canvas (1080 x 1920 by default, scaled and letter-boxed into the window by the device), in a render
// texture its pixels; origin top-left, y down. Blending is straight-alpha "over". Main thread only.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Image.h"
#include "engine/render/Polyline.h"
#include "engine/render/QuadDraw.h"
#include "engine/render/RectF.h"
#include "engine/render/Shading.h"
#include "engine/render/Texture.h"
#include "engine/render/Vec2.h"
#include "engine/render/Vertex.h"

#include <cstdint>
#include <optional>
#include <span>

namespace qb {

enum class TextureFilter { Linear, Nearest };

class RenderDevice {
public:
  virtual ~RenderDevice() = default;

  // A texture holding the image's pixels (empty image: nullptr, logged).
  virtual TexturePtr CreateTexture(const Image& pixels, TextureFilter filter = TextureFilter::Linear) = 0;
  // A render target of the given size, cleared to transparent black.
  virtual TexturePtr CreateRenderTarget(int width, int height) = 0;
  // Replaces a region of a pixel texture (not a render target): `rgba` holds area.width x area.height pixels with
  // `pitch` bytes a row. Regions outside the texture are clipped.
  virtual void UpdateTexture(Texture& texture, int x, int y, int width, int height, const std::uint8_t* rgba,
                             int pitch) = 0;

  // Where drawing goes: a render target, or the screen canvas (nullptr). Resets the clip rectangle.
  virtual void SetRenderTarget(Texture* target) = 0;
  virtual Texture* RenderTarget() const = 0;
  // The current target's size in target units.
  virtual Vec2 TargetSize() const = 0;
  // The reference canvas size of the screen target.
  virtual Vec2 CanvasSize() const = 0;
  // Fills the whole current target (on screen: the canvas; the letter-box bars stay black).
  virtual void Clear(Color color) = 0;
  // Limits drawing to a rectangle of the current target; nullopt draws everywhere.
  virtual void SetClipRect(std::optional<RectF> rect) = 0;
  virtual std::optional<RectF> ClipRect() const = 0;

  virtual void DrawQuad(const QuadDraw& quad) = 0;
  // Indexed triangles, three indices each, referring to `vertices`. With a texture, vertex colours multiply it.
  virtual void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                             Shading shading = Shading::Normal) = 0;
  // Thick polylines (round caps and joins) over `points`, in target units, anti-aliased over about one output pixel
  // at their edges, later lines over earlier ones.
  virtual void DrawPolylines(std::span<const Vec2> points, std::span<const Polyline> lines,
                             Shading shading = Shading::Normal) = 0;

  // The pixels of a render target, or of the screen's canvas area at output resolution (nullptr). Drawing already
  // issued is included. The current target is left unchanged.
  virtual Image ReadPixels(Texture* target) = 0;
};

} // namespace qb
