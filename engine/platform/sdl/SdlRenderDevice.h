// The render device over an SDL_Renderer: the same code draws to a window (any SDL renderer) and headless (the
// software renderer on an RGBA surface). Drawing uses SDL_RenderGeometryRaw; on the screen target the device maps
// canvas units to output pixels with the letter-box fit and clips to the canvas, so the bars stay black.
// Polylines are tessellated into triangles with an alpha fringe, except where the software renderer draws into
// memory (its render targets, and the headless screen surface): there the stroke rasteriser draws them straight
// into the pixels.
#pragma once

#include "engine/platform/sdl/SdlTexture.h"
#include "engine/render/Affine2.h"
#include "engine/render/Letterbox.h"
#include "engine/render/LineTessellator.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/StrokeRasterizer.h"

#include <SDL.h>

#include <memory>
#include <vector>

namespace qb {

class SdlRenderDevice final : public RenderDevice {
public:
  // `renderer` is not owned and must outlive the device; so must `screen`, the RGBA32 surface a software renderer
  // draws the screen into (headless), when given.
  SdlRenderDevice(SDL_Renderer* renderer, Vec2 canvasSize, SDL_Surface* screen = nullptr);
  ~SdlRenderDevice() override;
  SdlRenderDevice(const SdlRenderDevice&) = delete;
  SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

  TexturePtr CreateTexture(const Image& pixels, TextureFilter filter = TextureFilter::Linear) override;
  TexturePtr CreateRenderTarget(int width, int height) override;
  void UpdateTexture(Texture& texture, int x, int y, int width, int height, const std::uint8_t* rgba,
                     int pitch) override;

  void SetRenderTarget(Texture* target) override;
  Texture* RenderTarget() const override { return target_; }
  Vec2 TargetSize() const override;
  Vec2 CanvasSize() const override { return canvasSize_; }

  void Clear(Color color) override;
  void SetClipRect(std::optional<RectF> rect) override;
  std::optional<RectF> ClipRect() const override { return clip_; }

  void DrawQuad(const QuadDraw& quad) override;
  void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                     Shading shading = Shading::Normal) override;
  void DrawPolylines(std::span<const Vec2> points, std::span<const Polyline> lines,
                     Shading shading = Shading::Normal) override;

  Image ReadPixels(Texture* target) override;

  // The fit of the canvas into the renderer's current output (window pixels, or the headless surface).
  Letterbox ScreenFit() const;
  SDL_Renderer* Renderer() const { return renderer_; }

private:
  void ApplyTarget();
  // The width, in units of the current target, of the alpha ramp at a tessellated shape's edge that gives about one
  // output pixel of coverage.
  float EdgeFeather() const;
  // Draws polylines of one width and colour each straight into the current target's pixels (software renderer).
  void RasterizePolylines(std::span<const Vec2> points, std::span<const Polyline> lines, Shading shading);
  SDL_Texture* GreyTexture(SdlTexture& texture);

  SDL_Renderer* renderer_;
  Vec2 canvasSize_;
  SDL_Surface* screen_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Texture* target_ = nullptr;
  std::optional<RectF> clip_;
  // The output pixels drawing may change on the current target (its clip, within the canvas on the screen).
  PixelRect drawArea_;
  // Target units to output pixels for the current target.
  Affine2 map_;
  bool identityMap_ = true;
  // SDL's software renderer truncates vertex positions to whole pixels; half a pixel makes that a rounding, so
  // shapes are not shifted up and left by up to a pixel.
  float pixelBias_ = 0;
  std::vector<Vertex> scratch_;
  LineTessellator tessellator_;
  Mesh mesh_;
  StrokeRasterizer rasterizer_;
  std::vector<std::uint8_t> pixels_;
  std::vector<Vec2> mapped_;
};

} // namespace qb
