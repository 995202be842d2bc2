// Render device over SDL_Renderer.
#include "engine/platform/sdl/SdlRenderDevice.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qb {

namespace {

// Screen commands listed at most between two Clears.
constexpr std::size_t kMaxListed = 1 << 16;
// Stretched copies of at least this many output pixels are kept at their output size (at most kKeptCopies of them,
// holding at most kKeptCopyScreens screens of pixels); smaller ones are stretched again each time they are drawn.
constexpr long long kKeptCopyPixels = 48 * 48;
constexpr std::size_t kKeptCopies = 64;
constexpr long long kKeptCopyScreens = 4;

// The weights add up to 256 and the 128 rounds before the shift divides by 256, so a grey input
// keeps its value: 255, 255, 255 gives 65408 >> 8 = 255. Pure red of 255 gives 77.
std::uint8_t Luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

// Rounds the edges and takes the size from them, so rectangles that share an edge still meet in
// pixels. With x 0.4 and width 1.2 the edges 0.4 and 1.6 round to 0 and 2, a width of 2, where
// rounding the width alone would give 1. A negative extent becomes 0.
SDL_Rect ToPixels(const RectF& r) {
  const int left = static_cast<int>(std::lround(r.x));
  const int top = static_cast<int>(std::lround(r.y));
  const int right = static_cast<int>(std::lround(r.Right()));
  const int bottom = static_cast<int>(std::lround(r.Bottom()));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The points of one polyline of a batch (its range checked by the caller).
std::span<const Vec2> PointsOf(std::span<const Vec2> points, const Polyline& line) {
  return points.subspan(static_cast<std::size_t>(line.first), static_cast<std::size_t>(line.count));
}

// Gives null for a null pointer as well as for a texture of another class, so one test of the
// result covers both. Const is dropped because drawing changes the SDL texture's state and the
// cached grey copy.
SdlTexture* AsSdl(const Texture* texture) {
  return const_cast<SdlTexture*>(dynamic_cast<const SdlTexture*>(texture));
}

} // namespace

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, Vec2 canvasSize, SDL_Surface* screen)
    : renderer_(renderer), canvasSize_(canvasSize), screen_(screen) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  // A bias other than 0 also marks the software renderer: the feather, the stroke path and the
  // blending of plain triangles are chosen by comparing it with 0.
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) pixelBias_ = 0.5f;
  // A frame is listed and replayed only when the renderer is the software one and its surface is
  // at hand; otherwise Clear starts no list and drawing goes straight out.
  retained_ = screen_ != nullptr && pixelBias_ != 0;
  ApplyTarget();
}

SdlRenderDevice::~SdlRenderDevice() {
  for (const KeptCopy& kept : copies_) SDL_DestroyTexture(kept.texture);
  if (smallCopy_ != nullptr) SDL_DestroyTexture(smallCopy_);
  // Textures still held elsewhere must not free their SDL textures after the renderer is gone.
  alive_.reset();
}

TexturePtr SdlRenderDevice::CreateTexture(const Image& pixels, TextureFilter filter) {
  if (pixels.Empty()) {
    log::Error("render device: cannot make a texture from an empty image");
    return nullptr;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                           pixels.Width(), pixels.Height());
  if (texture == nullptr) {
    log::Error("render device: cannot make a {}x{} texture: {}", pixels.Width(), pixels.Height(), SDL_GetError());
    return nullptr;
  }
  SDL_UpdateTexture(texture, nullptr, pixels.Data(), pixels.Pitch());
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, filter == TextureFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return std::make_shared<SdlTexture>(texture, pixels.Width(), pixels.Height(), false, alive_);
}

// The current target and clip are the same after the call: the new texture is the SDL target only
// while it is cleared, and ApplyTarget puts the old state back.
TexturePtr SdlRenderDevice::CreateRenderTarget(int width, int height) {
  if (width <= 0 || height <= 0) {
    log::Error("render device: invalid render target size {}x{}", width, height);
    return nullptr;
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
  if (texture == nullptr) {
    log::Error("render device: cannot make a {}x{} render target: {}", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  // Sampled like a picture's texture: a drawing shown smaller than drawn stays smooth, and the software renderer
  // blends a linearly scaled texture several times faster than a nearest-sampled one.
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  SDL_SetRenderTarget(renderer_, texture);
  // The content of a new target texture is undefined, so it starts out as transparent black.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  ApplyTarget();
  return std::make_shared<SdlTexture>(texture, width, height, true, alive_);
}

void SdlRenderDevice::UpdateTexture(Texture& texture, int x, int y, int width, int height, const std::uint8_t* rgba,
                                    int pitch) {
  SdlTexture* sdl = AsSdl(&texture);
  if (sdl == nullptr || sdl->IsRenderTarget() || rgba == nullptr) {
    log::Error("render device: UpdateTexture needs a pixel texture of this device");
    return;
  }
  // The rectangle is cut to the texture. For x = -3 and width 10, left is 0 and right is 7.
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + width, sdl->Width());
  const int bottom = std::min(y + height, sdl->Height());
  if (right <= left || bottom <= top) return;
  // The source pointer skips the rows and pixels cut off at the top and left, 4 bytes a pixel:
  // with x = -3 it moves 12 bytes into the row. The pitch stays the caller's, so the rows still
  // line up.
  const std::uint8_t* first = rgba + static_cast<std::ptrdiff_t>(top - y) * pitch + (left - x) * 4;
  const SDL_Rect rect{left, top, right - left, bottom - top};
  // Must come before the new pixels are written: listed commands not yet drawn still need the old
  // ones.
  Changing(*sdl);
  SDL_UpdateTexture(sdl->Handle(), &rect, first, pitch);
  sdl->greyStale = true;
}

// Asks SDL for the output size on every call, so a resized window is followed without a
// notification. SDL reports the size of the bound target texture if there is one, so the screen
// has to be the SDL target when this is called.
Letterbox SdlRenderDevice::ScreenFit() const {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return Letterbox(canvasSize_, {static_cast<float>(width), static_cast<float>(height)});
}

// A target that is refused leaves the previous one in place. The pointer is kept without
// ownership, so the texture has to outlive its time as the target.
void SdlRenderDevice::SetRenderTarget(Texture* target) {
  if (target != nullptr) {
    SdlTexture* sdl = AsSdl(target);
    if (sdl == nullptr || !sdl->IsRenderTarget()) {
      log::Error("render device: SetRenderTarget needs a render target of this device");
      return;
    }
  }
  target_ = target;
  // A clip is in the units of the target it was set for, so it does not carry over to another one.
  clip_.reset();
  ApplyTarget();
}

// The screen answers in canvas units, not window pixels; a render target answers in its own
// pixels.
Vec2 SdlRenderDevice::TargetSize() const {
  if (target_ == nullptr) return canvasSize_;
  return {static_cast<float>(target_->Width()), static_cast<float>(target_->Height())};
}

// The ramp width is returned in the units callers draw in. On a screen scaled by 2, a ramp of one
// pixel is 0.5 canvas units and the software renderer's two pixels are 1.
float SdlRenderDevice::EdgeFeather() const {
  // SDL's software triangle rasteriser snaps to half pixels and drops the outer part of a one-pixel ramp: it needs
  // two pixels of ramp for about one of coverage.
  const float pixels = pixelBias_ != 0 ? 2.0f : 1.0f;
  if (target_ != nullptr) return pixels;
  const float scale = ScreenFit().CanvasToWindowMap().LengthScale();
  // A window without area can give a scale of 0, which must not be divided by.
  return scale > 0 ? pixels / scale : pixels;
}

// Derives the SDL target, the SDL clip, map_, identityMap_ and drawArea_ from target_, clip_ and
// replayArea_. It has to run after any of those three changes, and after any code that points SDL
// at another target for a moment.
void SdlRenderDevice::ApplyTarget() {
  // The target is bound before ScreenFit is asked for, because SDL's output size depends on it.
  SDL_SetRenderTarget(renderer_, target_ == nullptr ? nullptr : AsSdl(target_)->Handle());
  SDL_Rect pixels;
  if (target_ == nullptr) {
    const Letterbox fit = ScreenFit();
    map_ = fit.CanvasToWindowMap();
    identityMap_ = false;
    const SDL_Rect viewport = ToPixels(fit.Viewport());
    pixels = viewport;
    // While a list is replayed, the area is already in output pixels and was cut to the viewport
    // when it was recorded, so it is used unmapped and in place of the caller's clip.
    if (replayArea_) {
      pixels = {replayArea_->x, replayArea_->y, replayArea_->width, replayArea_->height};
    } else if (clip_) {
      // The clip is given in canvas units: both corners are mapped and the result is cut to the
      // viewport, so nothing is drawn onto the bars around it.
      const Vec2 a = map_.Apply({clip_->x, clip_->y});
      const Vec2 b = map_.Apply({clip_->Right(), clip_->Bottom()});
      const SDL_Rect wanted = ToPixels({a.x, a.y, b.x - a.x, b.y - a.y});
      if (!SDL_IntersectRect(&viewport, &wanted, &pixels)) pixels = {0, 0, 0, 0};
    }
  } else {
    // A render target is drawn in its own pixels, so positions and clip need no mapping.
    map_ = Affine2::Identity();
    identityMap_ = true;
    const PixelRect whole{0, 0, target_->Width(), target_->Height()};
    if (!clip_) {
      drawArea_ = whole;
      SDL_RenderSetClipRect(renderer_, nullptr);
      return;
    }
    pixels = ToPixels(*clip_);
    drawArea_ = whole.Intersect({pixels.x, pixels.y, pixels.w, pixels.h});
  }
  // Taken before an empty rectangle is replaced below: drawArea_ has to stay empty so that
  // recorded areas and strokes come out empty too.
  if (target_ == nullptr) drawArea_ = {pixels.x, pixels.y, pixels.w, pixels.h};
  // An empty clip rectangle would mean "no clipping" to SDL; a one-pixel rectangle outside the target draws nothing.
  if (pixels.w <= 0 || pixels.h <= 0) pixels = {-1, -1, 1, 1};
  SDL_RenderSetClipRect(renderer_, &pixels);
}

// Clearing a render target takes effect at once and covers all of it, whatever the clip, since
// SDL_RenderClear ignores clipping. On a retained screen it only ends one list and starts the
// next; the pixels follow when Resolve runs.
void SdlRenderDevice::Clear(Color color) {
  const Rgba8 c = color.ToRgba8();
  if (target_ != nullptr) {
    Changing(*target_);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
    return;
  }
  if (!retained_) {
    ClearScreen(c);
    return;
  }
  // The previous frame is complete: it is drawn, and a new list begins.
  Resolve();
  // The finished list becomes the one to compare with, and the older one is emptied for reuse.
  // Resolve has to come first, as it replays current_ against previous_.
  std::swap(current_, previous_);
  // Comparing is valid only if the finished frame was listed to its end. After a frame that
  // outgrew the list, listing_ is false here and the next Resolve draws every command.
  previousShown_ = listing_;
  current_->Reset();
  const SDL_Rect viewport = ToPixels(ScreenFit().Viewport());
  current_->AddClear(c, {viewport.x, viewport.y, viewport.w, viewport.h});
  listing_ = true;
  pending_ = true;
}

// The whole output goes black first, which paints the bars beside the viewport, then the viewport
// gets the colour.
void SdlRenderDevice::ClearScreen(Rgba8 c) {
  // The fill below obeys the clip rectangle, so the clip is lifted here and set again by
  // ApplyTarget at the end.
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect viewport = ToPixels(ScreenFit().Viewport());
  // Without blending, a translucent colour replaces the black, alpha included, instead of mixing
  // with it.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(renderer_, &viewport);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) pixelBias_ = 0.5f;
  ApplyTarget();
}

// The rectangle is in canvas units for the screen and in pixels for a render target. It holds
// until it is replaced or SetRenderTarget drops it; no value means no clip.
void SdlRenderDevice::SetClipRect(std::optional<RectF> rect) {
  clip_ = rect;
  ApplyTarget();
}

void SdlRenderDevice::DrawQuad(const QuadDraw& quad) {
  const Rgba8 c = quad.color.ToRgba8();
  const RectF& uv = quad.uv;
  const Vertex vertices[4] = {{quad.corners[0], c, {uv.x, uv.y}},
                              {quad.corners[1], c, {uv.Right(), uv.y}},
                              {quad.corners[2], c, {uv.Right(), uv.Bottom()}},
                              {quad.corners[3], c, {uv.x, uv.Bottom()}}};
  // UprightQuad recognises exactly this index pattern, (a, b, c) then (a, c, d). With another
  // order the quads would still be drawn, but as triangles instead of device copies.
  static constexpr int indices[6] = {0, 1, 2, 0, 2, 3};
  DrawTriangles(quad.texture, vertices, indices, quad.shading);
}

// Returns a grey version of the texture, made on first need and stored with it. If it cannot be
// made, the coloured texture is returned, so the picture still appears.
SDL_Texture* SdlRenderDevice::GreyTexture(SdlTexture& texture) {
  // Only pixel textures reuse the stored version. A render target's is rebuilt on every call,
  // since drawing into it does not set greyStale.
  if (!texture.IsRenderTarget() && !texture.greyStale && texture.grey != nullptr) return texture.grey;
  if (texture.grey == nullptr) {
    // A render target too: a pixel texture keeps no copy of its pixels, so they are copied into the grey texture
    // on the device and read back from there.
    texture.grey = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, texture.Width(),
                                     texture.Height());
    if (texture.grey == nullptr) return texture.Handle();
    SDL_SetTextureBlendMode(texture.grey, SDL_BLENDMODE_BLEND);
  }
  Image grey;
  if (texture.IsRenderTarget()) {
    // Reading a render target does not call Resolve, so this also works while Resolve is replaying
    // a list.
    grey = ReadPixels(&texture);
  } else {
    grey = Image(texture.Width(), texture.Height());
    SDL_SetRenderTarget(renderer_, texture.grey);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetTextureBlendMode(texture.Handle(), SDL_BLENDMODE_NONE); // an exact copy, alpha included
    SDL_RenderCopy(renderer_, texture.Handle(), nullptr, nullptr);
    SDL_SetTextureBlendMode(texture.Handle(), SDL_BLENDMODE_BLEND);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, grey.Data(), grey.Pitch()) != 0) {
      log::Error("render device: texture read-back failed: {}", SDL_GetError());
      grey = Image();
    }
    // The grey texture was bound as the SDL target for the copy; the caller's target and clip have
    // to be back before it draws.
    ApplyTarget();
  }
  if (grey.Empty()) return texture.Handle();
  std::uint8_t* p = grey.Data();
  // Alpha, the fourth byte, is left alone. Luma has read all three channels before the first of
  // them is overwritten.
  for (std::size_t i = 0; i < grey.SizeBytes(); i += 4) p[i] = p[i + 1] = p[i + 2] = Luma(p[i], p[i + 1], p[i + 2]);
  SDL_UpdateTexture(texture.grey, nullptr, grey.Data(), grey.Pitch());
  texture.greyStale = false;
  return texture.grey;
}

// Drawing into a render target happens at once. On a listed screen the command is recorded, and
// drawn now only if Defer says it cannot wait.
void SdlRenderDevice::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                    std::span<const int> indices, Shading shading) {
  if (vertices.empty() || indices.size() < 3) return;
  if (target_ != nullptr) {
    Changing(*target_);
  } else if (listing_) {
    // Defer runs before the command is added because it may call Resolve: a command already in the
    // list would then be drawn there and a second time by Submit.
    const bool defer = Defer(texture);
    // Tested again because Defer ends the listing when the list is full.
    if (listing_) {
      // A textured command is exact under a narrower clip only when it is all upright quads (the device's copies).
      bool whole = false;
      if (texture != nullptr) {
        const Vertex* data = Mapped(vertices, shading);
        // Indices that do not fill a triangle are dropped: 8 become 6.
        const int indexCount = static_cast<int>(indices.size() - indices.size() % 3);
        CopyRect rect;
        for (int t = 0; t < indexCount && !whole; t += 6)
          whole = t + 6 > indexCount || !UprightQuad(data, vertices.size(), indices, t, *texture, rect);
      }
      // The vertices are stored as given, in canvas units; Submit maps them when the command is
      // replayed.
      current_->AddTriangles(texture, shading, vertices, indices, drawArea_, TriangleArea(vertices), whole);
    }
    if (defer) return;
  }
  Submit(texture, vertices, indices, shading);
}

// The bounds in output pixels of all the vertices, used or not, cut to drawArea_. Resolve uses
// this area to decide which commands touch a changed part, so it may be too large but not too
// small.
PixelRect SdlRenderDevice::TriangleArea(std::span<const Vertex> vertices) const {
  float left = std::numeric_limits<float>::infinity(), top = left, right = -left, bottom = -left;
  for (const Vertex& v : vertices) {
    const Vec2 p = map_.Apply(v.position);
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // Not a number anywhere: anywhere in the clip.
  if (!(left <= right && top <= bottom)) return drawArea_;
  // Two pixels of margin hold the renderer's rounding of positions (and the half-pixel bias).
  const auto whole = [](float f) { return static_cast<int>(std::clamp(f, -1e7f, 1e7f)); };
  // Bounds of 10.3 to 20.6 give 10 - 2 = 8 and 21 + 2 = 23. The clamp in whole keeps huge values
  // within int, as converting a float outside its range is undefined.
  const int x0 = whole(std::floor(left)) - 2, y0 = whole(std::floor(top)) - 2;
  const int x1 = whole(std::ceil(right)) + 2, y1 = whole(std::ceil(bottom)) + 2;
  return drawArea_.Intersect({x0, y0, x1 - x0, y1 - y0});
}

// Draws at once on the current target and records nothing, which is why Replay can use it as well
// as DrawTriangles. It needs at least three indices; DrawTriangles turns away anything shorter
// before it can be listed.
void SdlRenderDevice::Submit(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                             Shading shading) {
  SDL_Texture* handle = nullptr;
  if (texture != nullptr) {
    SdlTexture* sdl = AsSdl(texture);
    if (sdl == nullptr) return;
    handle = shading == Shading::Grey ? GreyTexture(*sdl) : sdl->Handle();
  }
  // For Grey the vertex colours are turned grey here too; a grey texture alone would still be
  // tinted by them.
  const Vertex* data = Mapped(vertices, shading);
  const int indexCount = static_cast<int>(indices.size() - indices.size() % 3);
  const auto submit = [&](int first, int count, SDL_BlendMode mode) {
    // Untextured geometry takes its blend mode from the renderer's draw state, which the rest of
    // the device expects to be BLEND, so it is put back after the call.
    if (mode != SDL_BLENDMODE_BLEND) SDL_SetRenderDrawBlendMode(renderer_, mode);
    if (SDL_RenderGeometryRaw(renderer_, handle, &data->position.x, sizeof(Vertex),
                              reinterpret_cast<const SDL_Color*>(&data->color), sizeof(Vertex), &data->uv.x,
                              sizeof(Vertex), static_cast<int>(vertices.size()), indices.data() + first, count,
                              sizeof(int)) != 0) {
      log::Warning("render device: geometry not drawn: {}", SDL_GetError());
    }
    if (mode != SDL_BLENDMODE_BLEND) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  };
  if (handle != nullptr && retained_ && target_ == nullptr) {
    // Upright quads are copied by the device (see CopyRect); other triangles as given.
    int first = 0;
    // Steps by one triangle, not by a pair, so a quad is found after a lone triangle too. With 9
    // indices and a quad at 3, the triangle 0 to 2 is submitted first, then the quad is copied and
    // first becomes 9, leaving no tail.
    for (int t = 0; t + 6 <= indexCount; t += 3) {
      CopyRect rect;
      if (!UprightQuad(data, vertices.size(), indices, t, *texture, rect)) continue;
      // What came before the quad has to be drawn before it, or the overlap would change.
      if (t > first) submit(first, t - first, SDL_BLENDMODE_BLEND);
      DrawCopy(handle, *texture, shading, rect);
      t += 3;
      first = t + 3;
    }
    if (first < indexCount) submit(first, indexCount - first, SDL_BLENDMODE_BLEND);
    return;
  }
  if (handle != nullptr || pixelBias_ == 0) {
    submit(0, indexCount, SDL_BLENDMODE_BLEND);
    return;
  }
  // The software rasteriser blends a triangle through a temporary surface of its bounds, which costs far more than
  // the triangle; an opaque one it writes directly. "Over" with an opaque source is a copy, so runs of opaque
  // untextured triangles are drawn unblended (same pixels), the rest blended, in their order.
  const auto opaque = [&](int t) {
    for (int k = 0; k < 3; ++k) {
      const int index = indices[static_cast<std::size_t>(t + k)];
      // An index outside the vertices counts as not opaque, so no colour is read past the array;
      // SDL then refuses the call and the warning is logged.
      if (index < 0 || static_cast<std::size_t>(index) >= vertices.size() || data[index].color.a != 255) return false;
    }
    return true;
  };
  int first = 0;
  bool runOpaque = opaque(0);
  // Neighbouring triangles of the same kind share a call: opaque, opaque, translucent, opaque
  // gives three calls, for indices 0 to 5, 6 to 8 and 9 to 11.
  for (int t = 3; t < indexCount; t += 3) {
    const bool o = opaque(t);
    if (o == runOpaque) continue;
    submit(first, t - first, runOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    first = t;
    runOpaque = o;
  }
  submit(first, indexCount - first, runOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// All ranges are checked before anything is drawn, so a batch is drawn whole or not at all.
// Strokes then go to RasterizePolylines if the pixels can be reached, and otherwise become a mesh
// for DrawTriangles.
void SdlRenderDevice::DrawPolylines(std::span<const Vec2> points, std::span<const Polyline> lines, Shading shading) {
  for (const Polyline& line : lines) {
    if (line.first < 0 || line.count < 0 || static_cast<std::size_t>(line.first) + line.count > points.size()) {
      log::Error("render device: polyline of points {} ... {} outside the {} given; nothing drawn", line.first,
                 static_cast<long long>(line.first) + line.count, points.size());
      return;
    }
  }
  // One line that is not uniform sends the whole batch to the tessellator, which keeps the lines
  // in their order.
  if (pixelBias_ != 0 && (target_ != nullptr || screen_ != nullptr) &&
      std::all_of(lines.begin(), lines.end(), [](const Polyline& line) { return line.Uniform(); })) {
    if (target_ != nullptr) {
      Changing(*target_);
    } else if (listing_) {
      const bool defer = Defer(nullptr);
      // Only the area is wanted for the list. The points are recorded in canvas units and mapped
      // again by RasterizePolylines.
      std::span<const Vec2> drawn;
      float widthScale = 1;
      if (listing_)
        current_->AddPolylines(points, lines, shading, drawArea_, StrokeArea(points, lines, drawn, widthScale));
      if (defer) return;
    }
    RasterizePolylines(points, lines, shading);
    return;
  }
  // Set for every batch, since the feather depends on the current target and window scale.
  tessellator_.SetFeather(EdgeFeather());
  mesh_.Clear();
  for (const Polyline& line : lines) {
    tessellator_.AppendPolyline(PointsOf(points, line), line.startWidth, line.endWidth, line.startColor, line.endColor,
                                mesh_);
  }
  if (!mesh_.Empty()) DrawTriangles(nullptr, mesh_.vertices, mesh_.indices, shading);
}

// Returns the pixels the strokes can touch and, through drawn and widthScale, the points and width
// factor in output pixels. drawn refers either to the caller's points or to mapped_, so it lasts
// only until the next call. Only startWidth is read: the lines have to be uniform.
PixelRect SdlRenderDevice::StrokeArea(std::span<const Vec2> points, std::span<const Polyline> lines,
                                      std::span<const Vec2>& drawn, float& widthScale) {
  drawn = points;
  widthScale = 1;
  if (!identityMap_) {
    mapped_.clear();
    for (const Vec2 p : points) mapped_.push_back(map_.Apply(p));
    drawn = mapped_;
    widthScale = map_.LengthScale();
  }
  PixelRect area;
  for (const Polyline& line : lines)
    area = area.Union(StrokeRasterizer::Bounds(PointsOf(drawn, line), line.startWidth * widthScale));
  return area.Intersect(drawArea_);
}

void SdlRenderDevice::RasterizePolylines(std::span<const Vec2> points, std::span<const Polyline> lines,
                                         Shading shading) {
  // The software renderer keeps its pixels in memory: the strokes are composited straight into them instead of
  // blending each of many small triangles through a temporary surface. The headless screen's surface is at hand
  // (after what is queued has been drawn); a render target's pixels are read out and written back, only the
  // rectangle the strokes touch.
  std::span<const Vec2> drawn;
  float widthScale = 1;
  PixelRect area = StrokeArea(points, lines, drawn, widthScale);
  if (area.Empty()) return;
  const auto draw = [&](const PixelRegion& region) {
    for (const Polyline& line : lines) {
      Rgba8 color = line.startColor;
      // The strokes carry no texture, so greying the line colour is all that Grey needs.
      if (shading == Shading::Grey) color.r = color.g = color.b = Luma(color.r, color.g, color.b);
      rasterizer_.Draw(region, PointsOf(drawn, line), line.startWidth * widthScale, color);
    }
  };
  if (target_ == nullptr) {
    SDL_RenderFlush(renderer_);
    if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) != 0) {
      log::Warning("render device: polylines not drawn: {}", SDL_GetError());
      return;
    }
    // The rasteriser writes straight to memory, so the area is also held to the surface's real
    // size.
    area = area.Intersect({0, 0, screen_->w, screen_->h});
    if (!area.Empty()) {
      // Address of the area's top left pixel. With a pitch of 2560, x = 10 and y = 2 lie 2 * 2560
      // + 10 * 4 = 5160 bytes in.
      std::uint8_t* first = static_cast<std::uint8_t*>(screen_->pixels) +
                            static_cast<std::ptrdiff_t>(area.y) * screen_->pitch +
                            static_cast<std::ptrdiff_t>(area.x) * 4;
      draw({first, screen_->pitch, area});
    }
    if (SDL_MUSTLOCK(screen_)) SDL_UnlockSurface(screen_);
    return;
  }
  const SDL_Rect rect{area.x, area.y, area.width, area.height};
  const int pitch = area.width * 4;
  pixels_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(area.height));
  // Reads from the bound target, so ApplyTarget must have made target_ the current one. The
  // strokes need the existing pixels to blend over.
  if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGBA32, pixels_.data(), pitch) != 0) {
    log::Warning("render device: polylines not drawn: {}", SDL_GetError());
    return;
  }
  draw({pixels_.data(), pitch, area});
  // This replaces the pixels without blending, as the strokes were already composited in the
  // buffer.
  if (SDL_UpdateTexture(AsSdl(target_)->Handle(), &rect, pixels_.data(), pitch) != 0)
    log::Warning("render device: polylines not written back: {}", SDL_GetError());
}

// Null reads the screen, only the viewport without the bars. A failed read or an empty rectangle
// gives an empty image.
Image SdlRenderDevice::ReadPixels(Texture* target) {
  SDL_Rect rect;
  if (target == nullptr) {
    // Listed commands are not on the screen yet, so they are drawn before it is read. Drawing into
    // render targets is not deferred, so the other branch has no need of this.
    Resolve();
    // Comes before ScreenFit, which would otherwise measure a bound target texture.
    SDL_SetRenderTarget(renderer_, nullptr);
    rect = ToPixels(ScreenFit().Viewport());
  } else {
    SdlTexture* sdl = AsSdl(target);
    if (sdl == nullptr || !sdl->IsRenderTarget()) {
      log::Error("render device: ReadPixels needs a render target of this device");
      return {};
    }
    SDL_SetRenderTarget(renderer_, sdl->Handle());
    rect = {0, 0, sdl->Width(), sdl->Height()};
  }
  Image image(rect.w, rect.h);
  if (!image.Empty() &&
      SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGBA32, image.Data(), image.Pitch()) != 0) {
    log::Error("render device: read-back failed: {}", SDL_GetError());
    image = Image();
  }
  ApplyTarget();
  return image;
}

// Returns the vertices in output pixels, biased and greyed as needed. The result is the caller's
// own array when nothing has to change, and otherwise scratch_, which the next call overwrites.
const Vertex* SdlRenderDevice::Mapped(std::span<const Vertex> vertices, Shading shading) {
  if (identityMap_ && pixelBias_ == 0 && shading != Shading::Grey) return vertices.data();
  scratch_.assign(vertices.begin(), vertices.end());
  for (Vertex& v : scratch_) {
    v.position = map_.Apply(v.position);
    v.position.x += pixelBias_;
    v.position.y += pixelBias_;
    if (shading == Shading::Grey) v.color.r = v.color.g = v.color.b = Luma(v.color.r, v.color.g, v.color.b);
  }
  return scratch_.data();
}

// The caller guarantees six indices from t on. Comparisons are exact: a quad that is rotated,
// mirrored, empty or holds a NaN fails them and is drawn as triangles.
bool SdlRenderDevice::UprightQuad(const Vertex* data, std::size_t count, std::span<const int> indices, int t,
                                const Texture& texture, CopyRect& rect) const {
  // The quads of QuadDraw and the painter: corners top-left, top-right, bottom-right, bottom-left as triangles
  // (a, b, c) and (a, c, d), upright, the texture mapped upright over them, one colour.
  const auto at = [&](int k) { return indices[static_cast<std::size_t>(t + k)]; };
  const int a = at(0), b = at(1), c = at(2), d = at(5);
  if (at(3) != a || at(4) != c) return false;
  // The indices come from the caller of the device and are checked before any vertex is read
  // through them.
  for (const int i : {a, b, c, d})
    if (i < 0 || static_cast<std::size_t>(i) >= count) return false;
  const Vertex &A = data[a], &B = data[b], &C = data[c], &D = data[d];
  if (A.position.y != B.position.y || B.position.x != C.position.x || C.position.y != D.position.y ||
      D.position.x != A.position.x || !(A.position.x < C.position.x) || !(A.position.y < C.position.y))
    return false;
  if (A.uv.y != B.uv.y || B.uv.x != C.uv.x || C.uv.y != D.uv.y || D.uv.x != A.uv.x || !(A.uv.x < C.uv.x) ||
      !(A.uv.y < C.uv.y))
    return false;
  // A copy takes a single colour and alpha for the whole picture, so a gradient has to stay
  // triangles.
  if (!(A.color == B.color && A.color == C.color && A.color == D.color)) return false;
  // Whole pixels and texels as the renderer's own copy takes them (truncated), so the pictures stay its.
  if (A.uv.x < 0 || A.uv.y < 0 || C.uv.x > 1 || C.uv.y > 1) return false;
  const auto whole = [](float f) { return static_cast<int>(std::clamp(f, -1e7f, 1e7f)); };
  // The positions already hold the half-pixel bias, so truncating them rounds to the nearest
  // pixel, while the size is truncated without it. An edge pair of 10.6 and 30.9 arrives as 11.1
  // and 31.4 and gives x = 11 and width 20.
  rect.dst = {whole(A.position.x), whole(A.position.y), whole(C.position.x - A.position.x),
              whole(C.position.y - A.position.y)};
  const float tw = static_cast<float>(texture.Width()), th = static_cast<float>(texture.Height());
  // On a texture 64 wide, u from 0.25 to 0.5 gives u0 = 16 and a width of 32 - 16 = 16.
  const int u0 = whole(A.uv.x * tw), v0 = whole(A.uv.y * th);
  // A sliver of a texel (a slice cut to a clip) is still that texel.
  const SDL_Rect src{u0, v0, std::max(1, whole(C.uv.x * tw - static_cast<float>(u0))),
                     std::max(1, whole(C.uv.y * th - static_cast<float>(v0)))};
  const SDL_Rect bounds{0, 0, texture.Width(), texture.Height()};
  // An empty source still counts as a recognised quad; DrawCopy then draws nothing for it.
  if (!SDL_IntersectRect(&src, &bounds, &rect.src)) rect.src = {0, 0, 0, 0};
  rect.color = A.color;
  return true;
}

// Draws the quad as a copy of equal size where it can. Otherwise the picture is first stretched to
// its output size, in the shared small texture or in a kept copy, and that is copied to the
// screen.
void SdlRenderDevice::DrawCopy(SDL_Texture* handle, const Texture& texture, Shading shading, const CopyRect& rect) {
  if (rect.dst.w <= 0 || rect.dst.h <= 0 || rect.src.w <= 0 || rect.src.h <= 0) return;
  if (rect.src.w == rect.dst.w && rect.src.h == rect.dst.h) {
    SDL_SetTextureColorMod(handle, rect.color.r, rect.color.g, rect.color.b);
    SDL_SetTextureAlphaMod(handle, rect.color.a);
    SDL_RenderCopy(renderer_, handle, &rect.src, &rect.dst);
    // The SDL texture is shared by all its draws, so the colour and alpha are neutral again after
    // each one.
    SDL_SetTextureColorMod(handle, 255, 255, 255);
    SDL_SetTextureAlphaMod(handle, 255);
    return;
  }
  // 48 x 48 is 2304 pixels and is kept; 47 x 48 is 2256 and is not.
  if (static_cast<long long>(rect.dst.w) * rect.dst.h < kKeptCopyPixels) {
    // A small one is stretched into the small-copy texture's corner each time.
    if (smallCopy_ == nullptr || smallCopyWidth_ < rect.dst.w || smallCopyHeight_ < rect.dst.h) {
      if (smallCopy_ != nullptr) SDL_DestroyTexture(smallCopy_);
      // Each side only grows: after 40 x 20, a copy of 10 x 100 makes the texture 40 x 100, so
      // mixed sizes soon stop causing new ones.
      smallCopyWidth_ = std::max(smallCopyWidth_, rect.dst.w);
      smallCopyHeight_ = std::max(smallCopyHeight_, rect.dst.h);
      smallCopy_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, smallCopyWidth_,
                                   smallCopyHeight_);
      if (smallCopy_ == nullptr) {
        log::Warning("render device: no {}x{} small-copy texture: {}", smallCopyWidth_, smallCopyHeight_, SDL_GetError());
        // With the sizes at 0, the next small copy tries again to create the texture.
        smallCopyWidth_ = smallCopyHeight_ = 0;
        return;
      }
      SDL_SetTextureBlendMode(smallCopy_, SDL_BLENDMODE_BLEND);
    }
    const SDL_Rect corner{0, 0, rect.dst.w, rect.dst.h};
    Stretch(handle, rect, smallCopy_, corner);
    // Only the corner just written is copied, so remains of larger copies around it do not show.
    SDL_RenderCopy(renderer_, smallCopy_, &corner, &rect.dst);
    return;
  }
  // Serves as a clock: the copy with the lowest lastUse is the first to go.
  ++copyUses_;
  KeptCopy* found = nullptr;
  for (KeptCopy& kept : copies_) {
    // Everything that shaped the pixels has to match. The position is not part of it, so a picture
    // that moves at the same size reuses its copy.
    if (kept.serial == texture.Serial() && kept.version == texture.ContentVersion() && kept.shading == shading &&
        kept.color == rect.color && SDL_RectEquals(&kept.src, &rect.src) && kept.width == rect.dst.w &&
        kept.height == rect.dst.h) {
      found = &kept;
      break;
    }
  }
  if (found == nullptr) found = KeepCopy(handle, texture, shading, rect);
  if (found == nullptr) {
    log::Warning("render device: no copy of {}x{} kept: {}", rect.dst.w, rect.dst.h, SDL_GetError());
    return;
  }
  found->lastUse = copyUses_;
  SDL_RenderCopy(renderer_, found->texture, nullptr, &rect.dst);
}

// Makes room, stretches the picture into a texture of its own and adds it. The pointer returned
// goes stale with the next change to copies_, so it is for immediate use.
SdlRenderDevice::KeptCopy* SdlRenderDevice::KeepCopy(SDL_Texture* handle, const Texture& texture, Shading shading,
                                                     const CopyRect& rect) {
  // The least recently used copies go while the kept ones would hold too many pixels.
  const long long pixels = static_cast<long long>(rect.dst.w) * rect.dst.h;
  const SDL_Rect viewport = ToPixels(ScreenFit().Viewport());
  // A viewport of 1280 x 720 allows 3686400 pixels. A copy larger than the budget raises it to its
  // own size, so it is still kept, but alone.
  const long long budget = std::max(pixels, kKeptCopyScreens * viewport.w * viewport.h);
  long long held = pixels;
  for (const KeptCopy& kept : copies_) held += static_cast<long long>(kept.width) * kept.height;
  while (!copies_.empty() && (held > budget || copies_.size() >= kKeptCopies)) {
    auto oldest = std::min_element(copies_.begin(), copies_.end(),
                                   [](const KeptCopy& x, const KeptCopy& y) { return x.lastUse < y.lastUse; });
    held -= static_cast<long long>(oldest->width) * oldest->height;
    SDL_DestroyTexture(oldest->texture);
    *oldest = copies_.back();
    // The last entry has filled the gap, which is fine because nothing relies on the order of the
    // copies.
    copies_.pop_back();
  }
  SDL_Texture* made =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, rect.dst.w, rect.dst.h);
  if (made == nullptr) return nullptr;
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
  Stretch(handle, rect, made, {0, 0, rect.dst.w, rect.dst.h});
  return &copies_.emplace_back(KeptCopy{texture.Serial(), texture.ContentVersion(), shading, rect.color, rect.src,
                                        rect.dst.w, rect.dst.h, made, copyUses_});
}

void SdlRenderDevice::Stretch(SDL_Texture* handle, const CopyRect& rect, SDL_Texture* into, const SDL_Rect& to) {
  // The texture's pixels times the colour replace those of `to`; then the screen is the target again.
  SDL_SetRenderTarget(renderer_, into);
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureBlendMode(handle, &mode);
  // Without blending the result holds the picture's own alpha; it is blended once, when the
  // stretched copy goes to the screen.
  SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(handle, rect.color.r, rect.color.g, rect.color.b);
  SDL_SetTextureAlphaMod(handle, rect.color.a);
  SDL_RenderCopy(renderer_, handle, &rect.src, &to);
  SDL_SetTextureBlendMode(handle, mode);
  SDL_SetTextureColorMod(handle, 255, 255, 255);
  SDL_SetTextureAlphaMod(handle, 255);
  ApplyTarget();
}

// True means the caller only lists the command; false means it must also draw it now. Once a frame
// has been resolved midway, later commands are still listed but drawn as they come, so the list
// stays complete for the next comparison.
bool SdlRenderDevice::Defer(const Texture* texture) {
  if (current_->Commands().size() >= kMaxListed) {
    // Drawing that never clears the screen: it is drawn as it comes, and the next Clear draws everything.
    Resolve();
    listing_ = false;
    return false;
  }
  if (!pending_) return false;
  // Only the last held texture is compared, which is enough for runs of one texture. Holding a
  // texture twice does no harm.
  if (texture == nullptr || (!held_.empty() && held_.back().get() == texture)) return true;
  std::shared_ptr<const Texture> held = texture->weak_from_this().lock();
  if (!held) {
    // A texture no one shares could be gone by the end of the frame: everything is drawn now.
    Resolve();
    return false;
  }
  // The shared pointer keeps the texture alive until Resolve has drawn the commands that point to
  // it.
  held_.push_back(std::move(held));
  return true;
}

// Has to run before a texture's pixels change. If a waiting command uses the texture, the list is
// drawn first, so a picture drawn, updated and drawn again shows the old pixels and then the new
// ones.
void SdlRenderDevice::Changing(Texture& texture) {
  if (pending_ && std::any_of(held_.begin(), held_.end(), [&](const auto& held) { return held.get() == &texture; }))
    Resolve();
  texture.ContentChanged();
}

// Brings the screen up to date with the list. If the previous frame can be compared, only the
// areas that differ are drawn again; otherwise all commands are.
void SdlRenderDevice::Resolve() {
  if (!pending_) return;
  pending_ = false;
  // The commands are drawn on the screen with their own clips; the caller's target and clip come back after.
  Texture* const target = target_;
  const std::optional<RectF> clip = clip_;
  target_ = nullptr;
  clip_.reset();
  ApplyTarget();
  const std::span<const DisplayCommand> commands = current_->Commands();
  if (previousShown_ && current_->ChangedAreas(*previous_, changed_)) {
    // Each area is rebuilt from the bottom up: the list begins with the Clear, and the commands
    // that touch the area follow in their order.
    for (const PixelRect& area : changed_) {
      for (const DisplayCommand& command : commands)
        if (!command.area.Intersect(area).Empty()) Replay(command, area);
    }
  } else {
    for (const DisplayCommand& command : commands) Replay(command, std::nullopt);
  }
  // Released only now, as the replayed commands use these textures through plain pointers.
  held_.clear();
  // Has to be gone before ApplyTarget, which would prefer it to the caller's clip.
  replayArea_.reset();
  target_ = target;
  clip_ = clip;
  ApplyTarget();
}

void SdlRenderDevice::Replay(const DisplayCommand& command, const std::optional<PixelRect>& within) {
  if (command.kind == DisplayCommand::Kind::Clear && !within) {
    ClearScreen(command.color);
    return;
  }
  // ApplyTarget turns this into both the SDL clip and drawArea_. The second matters for strokes,
  // which write to memory past SDL's clipping.
  replayArea_ = within ? command.clip.Intersect(*within) : command.clip;
  ApplyTarget();
  switch (command.kind) {
  case DisplayCommand::Kind::Clear: {
    // Within a changed area only that part gets the colour; ClearScreen would wipe the rest of the
    // screen, which is being kept.
    const SDL_Rect rect{replayArea_->x, replayArea_->y, replayArea_->width, replayArea_->height};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, command.color.r, command.color.g, command.color.b, command.color.a);
    SDL_RenderFillRect(renderer_, &rect);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return;
  }
  case DisplayCommand::Kind::Triangles:
    Submit(command.texture, current_->Vertices(command), current_->Indices(command), command.shading);
    return;
  case DisplayCommand::Kind::Polylines:
    RasterizePolylines(current_->Points(command), current_->Lines(command), command.shading);
    return;
  }
}

} // namespace qb
