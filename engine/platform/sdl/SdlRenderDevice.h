// The render device over an SDL_Renderer: the same code draws to a window (any SDL renderer) and headless (the
// software renderer on an RGBA surface). Drawing uses SDL_RenderGeometryRaw; on the screen target the device maps
// canvas units to output pixels with the letter-box fit and clips to the canvas, so the bars stay black.
// Polylines are tessellated into triangles with an alpha fringe, except where the software renderer draws into
// memory (its render targets, and the headless screen surface): there the stroke rasteriser draws them straight
// into the pixels.
//
// On the headless screen the surface keeps its pixels from frame to frame, so the screen is redrawn only where it
// changed: the screen's commands from one Clear to the next are recorded into a display list and drawn when the
// frame is done (at the next Clear, or when the screen is read), as a repair of the previous frame: only the
// commands meeting the areas where the two lists differ, clipped to those areas. The result is pixel for pixel that
// of drawing everything. A command's textures are held until it is drawn; a texture about to change (updated, or
// drawn into) while a waiting command uses it first brings the screen up to date, the rest of the frame being
// drawn at once. A window keeps drawing every command as it comes.
#pragma once

#include "engine/platform/sdl/SdlTexture.h"
#include "engine/render/Affine2.h"
#include "engine/render/DisplayList.h"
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
  // The screen's Clear: the bars black, the canvas in `color`.
  void ClearScreen(Rgba8 color);
  // Draws triangles on the current target now, within drawArea_.
  void Submit(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
              Shading shading);
  // The output pixels triangles on the screen can change, within drawArea_.
  PixelRect TriangleArea(std::span<const Vertex> vertices) const;
  // The output pixels uniform polylines can change, within drawArea_; `drawn` and `widthScale` are the points and
  // the width factor in output pixels.
  PixelRect StrokeArea(std::span<const Vec2> points, std::span<const Polyline> lines, std::span<const Vec2>& drawn,
                       float& widthScale);
  // The vertices in output pixels (the half-pixel bias added), grey when shaded so; `vertices` itself when that
  // changes nothing.
  const Vertex* Mapped(std::span<const Vertex> vertices, Shading shading);
  // On the retained screen the device copies upright textured quads itself. The renderer's own stretched copy,
  // drawn under a narrower clip, would sample differently (it re-derives a clipped copy's source from the clipped
  // part), and a large stretched layer is slow to blend again every frame. So a stretched quad is first stretched
  // (with its colour) into a texture at its output size and that is blended, unstretched, which any clip cuts
  // exactly: large ones are kept for the texture's serial and content version, the source pixels, the output size
  // and colour; small ones are stretched into the corner of one texture each time.
  struct CopyRect {
    SDL_Rect src{};
    SDL_Rect dst{};
    Rgba8 color;
  };
  struct KeptCopy {
    std::uint64_t serial = 0;
    std::uint64_t version = 0;
    Shading shading = Shading::Normal;
    Rgba8 color;
    SDL_Rect src{};
    int width = 0;
    int height = 0;
    SDL_Texture* texture = nullptr;
    std::uint64_t lastUse = 0;
  };
  // Whether triangles t ... t + 5 (mapped) are an upright textured quad; `rect` is its copy.
  bool UprightQuad(const Vertex* data, std::size_t count, std::span<const int> indices, int t, const Texture& texture,
                 CopyRect& rect) const;
  void DrawCopy(SDL_Texture* handle, const Texture& texture, Shading shading, const CopyRect& rect);
  KeptCopy* KeepCopy(SDL_Texture* handle, const Texture& texture, Shading shading, const CopyRect& rect);
  void Stretch(SDL_Texture* handle, const CopyRect& rect, SDL_Texture* into, const SDL_Rect& to);
  // Whether the screen command about to be listed waits for the end of the frame (its texture then held).
  bool Defer(const Texture* texture);
  // Draws the listed commands still waiting, as a repair of the previous frame's pixels where it can.
  void Resolve();
  // Draws one listed command, clipped to `within` as well as to its own clip (everywhere it drew: nullopt).
  void Replay(const DisplayCommand& command, const std::optional<PixelRect>& within);
  // Before `texture`'s pixels change: a waiting command that uses it is drawn first.
  void Changing(Texture& texture);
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
  // The retained screen (headless software renderer only): the list being recorded, the one the screen shows.
  bool retained_ = false;
  DisplayList lists_[2];
  DisplayList* current_ = &lists_[0];
  DisplayList* previous_ = &lists_[1];
  // A Clear opened current_ (screen drawing before the first Clear is not listed).
  bool listing_ = false;
  // current_ has commands not drawn yet.
  bool pending_ = false;
  // The screen shows previous_ drawn in full.
  bool previousShown_ = false;
  std::vector<std::shared_ptr<const Texture>> held_;
  // While a listed command is drawn again: the output pixels it may touch (its clip within a changed area).
  std::optional<PixelRect> replayArea_;
  std::vector<PixelRect> changed_;
  std::vector<KeptCopy> copies_;
  std::uint64_t copyUses_ = 0;
  SDL_Texture* smallCopy_ = nullptr;
  int smallCopyWidth_ = 0;
  int smallCopyHeight_ = 0;
};

} // namespace qb
