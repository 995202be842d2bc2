// Render device over SDL_Renderer.
#include "engine/platform/sdl/SdlRenderDevice.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

std::uint8_t Luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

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

SdlTexture* AsSdl(const Texture* texture) {
  return const_cast<SdlTexture*>(dynamic_cast<const SdlTexture*>(texture));
}

} // namespace

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, Vec2 canvasSize, SDL_Surface* screen)
    : renderer_(renderer), canvasSize_(canvasSize), screen_(screen) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) pixelBias_ = 0.5f;
  ApplyTarget();
}

SdlRenderDevice::~SdlRenderDevice() {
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
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + width, sdl->Width());
  const int bottom = std::min(y + height, sdl->Height());
  if (right <= left || bottom <= top) return;
  const std::uint8_t* first = rgba + static_cast<std::ptrdiff_t>(top - y) * pitch + (left - x) * 4;
  const SDL_Rect rect{left, top, right - left, bottom - top};
  SDL_UpdateTexture(sdl->Handle(), &rect, first, pitch);
  sdl->greyStale = true;
}

Letterbox SdlRenderDevice::ScreenFit() const {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  return Letterbox(canvasSize_, {static_cast<float>(width), static_cast<float>(height)});
}

void SdlRenderDevice::SetRenderTarget(Texture* target) {
  if (target != nullptr) {
    SdlTexture* sdl = AsSdl(target);
    if (sdl == nullptr || !sdl->IsRenderTarget()) {
      log::Error("render device: SetRenderTarget needs a render target of this device");
      return;
    }
  }
  target_ = target;
  clip_.reset();
  ApplyTarget();
}

Vec2 SdlRenderDevice::TargetSize() const {
  if (target_ == nullptr) return canvasSize_;
  return {static_cast<float>(target_->Width()), static_cast<float>(target_->Height())};
}

float SdlRenderDevice::EdgeFeather() const {
  // SDL's software triangle rasteriser snaps to half pixels and drops the outer part of a one-pixel ramp: it needs
  // two pixels of ramp for about one of coverage.
  const float pixels = pixelBias_ != 0 ? 2.0f : 1.0f;
  if (target_ != nullptr) return pixels;
  const float scale = ScreenFit().CanvasToWindowMap().LengthScale();
  return scale > 0 ? pixels / scale : pixels;
}

void SdlRenderDevice::ApplyTarget() {
  SDL_SetRenderTarget(renderer_, target_ == nullptr ? nullptr : AsSdl(target_)->Handle());
  SDL_Rect pixels;
  if (target_ == nullptr) {
    const Letterbox fit = ScreenFit();
    map_ = fit.CanvasToWindowMap();
    identityMap_ = false;
    const SDL_Rect viewport = ToPixels(fit.Viewport());
    pixels = viewport;
    if (clip_) {
      const Vec2 a = map_.Apply({clip_->x, clip_->y});
      const Vec2 b = map_.Apply({clip_->Right(), clip_->Bottom()});
      const SDL_Rect wanted = ToPixels({a.x, a.y, b.x - a.x, b.y - a.y});
      if (!SDL_IntersectRect(&viewport, &wanted, &pixels)) pixels = {0, 0, 0, 0};
    }
  } else {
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
  if (target_ == nullptr) drawArea_ = {pixels.x, pixels.y, pixels.w, pixels.h};
  // An empty clip rectangle would mean "no clipping" to SDL; a one-pixel rectangle outside the target draws nothing.
  if (pixels.w <= 0 || pixels.h <= 0) pixels = {-1, -1, 1, 1};
  SDL_RenderSetClipRect(renderer_, &pixels);
}

void SdlRenderDevice::Clear(Color color) {
  const Rgba8 c = color.ToRgba8();
  if (target_ != nullptr) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
    return;
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect viewport = ToPixels(ScreenFit().Viewport());
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRect(renderer_, &viewport);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) pixelBias_ = 0.5f;
  ApplyTarget();
}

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
  static constexpr int indices[6] = {0, 1, 2, 0, 2, 3};
  DrawTriangles(quad.texture, vertices, indices, quad.shading);
}

SDL_Texture* SdlRenderDevice::GreyTexture(SdlTexture& texture) {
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
    ApplyTarget();
  }
  if (grey.Empty()) return texture.Handle();
  std::uint8_t* p = grey.Data();
  for (std::size_t i = 0; i < grey.SizeBytes(); i += 4) p[i] = p[i + 1] = p[i + 2] = Luma(p[i], p[i + 1], p[i + 2]);
  SDL_UpdateTexture(texture.grey, nullptr, grey.Data(), grey.Pitch());
  texture.greyStale = false;
  return texture.grey;
}

void SdlRenderDevice::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                    std::span<const int> indices, Shading shading) {
  if (vertices.empty() || indices.size() < 3) return;
  SDL_Texture* handle = nullptr;
  if (texture != nullptr) {
    SdlTexture* sdl = AsSdl(texture);
    if (sdl == nullptr) return;
    handle = shading == Shading::Grey ? GreyTexture(*sdl) : sdl->Handle();
  }
  const Vertex* data = vertices.data();
  if (!identityMap_ || pixelBias_ != 0 || shading == Shading::Grey) {
    scratch_.assign(vertices.begin(), vertices.end());
    for (Vertex& v : scratch_) {
      v.position = map_.Apply(v.position);
      v.position.x += pixelBias_;
      v.position.y += pixelBias_;
      if (shading == Shading::Grey) v.color.r = v.color.g = v.color.b = Luma(v.color.r, v.color.g, v.color.b);
    }
    data = scratch_.data();
  }
  const int indexCount = static_cast<int>(indices.size() - indices.size() % 3);
  const auto submit = [&](int first, int count, SDL_BlendMode mode) {
    if (mode != SDL_BLENDMODE_BLEND) SDL_SetRenderDrawBlendMode(renderer_, mode);
    if (SDL_RenderGeometryRaw(renderer_, handle, &data->position.x, sizeof(Vertex),
                              reinterpret_cast<const SDL_Color*>(&data->color), sizeof(Vertex), &data->uv.x,
                              sizeof(Vertex), static_cast<int>(vertices.size()), indices.data() + first, count,
                              sizeof(int)) != 0) {
      log::Warning("render device: geometry not drawn: {}", SDL_GetError());
    }
    if (mode != SDL_BLENDMODE_BLEND) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  };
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
      if (index < 0 || static_cast<std::size_t>(index) >= vertices.size() || data[index].color.a != 255) return false;
    }
    return true;
  };
  int first = 0;
  bool runOpaque = opaque(0);
  for (int t = 3; t < indexCount; t += 3) {
    const bool o = opaque(t);
    if (o == runOpaque) continue;
    submit(first, t - first, runOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    first = t;
    runOpaque = o;
  }
  submit(first, indexCount - first, runOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

void SdlRenderDevice::DrawPolylines(std::span<const Vec2> points, std::span<const Polyline> lines, Shading shading) {
  for (const Polyline& line : lines) {
    if (line.first < 0 || line.count < 0 || static_cast<std::size_t>(line.first) + line.count > points.size()) {
      log::Error("render device: polyline of points {} ... {} outside the {} given; nothing drawn", line.first,
                 static_cast<long long>(line.first) + line.count, points.size());
      return;
    }
  }
  if (pixelBias_ != 0 && (target_ != nullptr || screen_ != nullptr) &&
      std::all_of(lines.begin(), lines.end(), [](const Polyline& line) { return line.Uniform(); })) {
    RasterizePolylines(points, lines, shading);
    return;
  }
  tessellator_.SetFeather(EdgeFeather());
  mesh_.Clear();
  for (const Polyline& line : lines) {
    tessellator_.AppendPolyline(PointsOf(points, line), line.startWidth, line.endWidth, line.startColor, line.endColor,
                                mesh_);
  }
  if (!mesh_.Empty()) DrawTriangles(nullptr, mesh_.vertices, mesh_.indices, shading);
}

void SdlRenderDevice::RasterizePolylines(std::span<const Vec2> points, std::span<const Polyline> lines,
                                         Shading shading) {
  // The software renderer keeps its pixels in memory: the strokes are composited straight into them instead of
  // blending each of many small triangles through a temporary surface. The headless screen's surface is at hand
  // (after what is queued has been drawn); a render target's pixels are read out and written back, only the
  // rectangle the strokes touch.
  std::span<const Vec2> drawn = points;
  float widthScale = 1;
  if (!identityMap_) {
    mapped_.clear();
    for (const Vec2 p : points) mapped_.push_back(map_.Apply(p));
    drawn = mapped_;
    widthScale = map_.LengthScale();
  }
  PixelRect area;
  for (const Polyline& line : lines)
    area = area.Union(StrokeRasterizer::Bounds(PointsOf(drawn, line), line.startWidth * widthScale));
  area = area.Intersect(drawArea_);
  if (area.Empty()) return;
  const auto draw = [&](const PixelRegion& region) {
    for (const Polyline& line : lines) {
      Rgba8 color = line.startColor;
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
    area = area.Intersect({0, 0, screen_->w, screen_->h});
    if (!area.Empty()) {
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
  if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGBA32, pixels_.data(), pitch) != 0) {
    log::Warning("render device: polylines not drawn: {}", SDL_GetError());
    return;
  }
  draw({pixels_.data(), pitch, area});
  if (SDL_UpdateTexture(AsSdl(target_)->Handle(), &rect, pixels_.data(), pitch) != 0)
    log::Warning("render device: polylines not written back: {}", SDL_GetError());
}

Image SdlRenderDevice::ReadPixels(Texture* target) {
  SDL_Rect rect;
  if (target == nullptr) {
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

} // namespace qb
