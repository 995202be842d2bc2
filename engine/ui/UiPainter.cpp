// Flat shapes, sprites, fills and text for the user interface, drawn through the render device.
#include "engine/ui/UiPainter.h"

#include "engine/render/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb::ui {

namespace {

constexpr int kDiscSize = 64;
// Under a clip, shapes are drawn from the white disc in their colour: a slice cut to the clip can be a sliver of a
// texel, which the software renderer's plain stretched blit drops where its colour-modulated one draws it.
constexpr Rgba8 kWhite{255, 255, 255, 255};

// A white disc whose alpha is its coverage; `soft` fades it from the centre out instead of at its rim.
Image MakeDisc(bool soft) {
  Image image(kDiscSize, kDiscSize);
  const float r = kDiscSize / 2.f;
  for (int y = 0; y < kDiscSize; ++y) {
    for (int x = 0; x < kDiscSize; ++x) {
      const float dx = x + 0.5f - r;
      const float dy = y + 0.5f - r;
      const float d = std::sqrt(dx * dx + dy * dy);
      float a = soft ? std::clamp(1.f - d / r, 0.f, 1.f) : std::clamp(r - d + 0.5f, 0.f, 1.f);
      if (soft) a = a * a * (3 - 2 * a);
      image.SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255))});
    }
  }
  return image;
}

RectF Intersect(const RectF& a, const RectF& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.Right(), b.Right());
  const float y1 = std::min(a.Bottom(), b.Bottom());
  return RectF{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

} // namespace

UiPainter::UiPainter(RenderDevice& device, FontProvider& fonts)
    : device_(device), regular_(fonts, FontWeight::Regular), bold_(fonts, FontWeight::Bold) {}

const Texture* UiPainter::Disc() {
  if (!disc_) disc_ = device_.CreateTexture(MakeDisc(false));
  return disc_.get();
}

const Texture* UiPainter::TintedDisc(bool soft, Rgba8 color) {
  ++tintedUses_;
  TintedDiscEntry* oldest = nullptr;
  for (TintedDiscEntry& entry : tintedDiscs_) {
    if (entry.soft == soft && entry.color == color) {
      entry.lastUse = tintedUses_;
      return entry.texture.get();
    }
    if (!oldest || entry.lastUse < oldest->lastUse) oldest = &entry;
  }
  // The white disc's coverage times the colour: what the renderer's colour modulation would give.
  Image image = MakeDisc(soft);
  std::uint8_t* p = image.Data();
  for (std::size_t i = 0; i < image.SizeBytes(); i += 4) {
    p[i] = color.r;
    p[i + 1] = color.g;
    p[i + 2] = color.b;
    p[i + 3] = static_cast<std::uint8_t>((p[i + 3] * color.a + 127) / 255);
  }
  TintedDiscEntry* slot = oldest;
  if (tintedDiscs_.size() < kTintedDiscs) slot = &tintedDiscs_.emplace_back();
  *slot = {soft, color, device_.CreateTexture(image), tintedUses_};
  return slot->texture.get();
}

void UiPainter::FillRect(const RectF& rect, Color color, Shading shading) {
  if (color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
  QuadDraw quad = QuadDraw::Rect(rect, color);
  quad.shading = shading;
  device_.DrawQuad(quad);
}

void UiPainter::DrawTexture(const Texture* texture, const RectF& uv, const RectF& rect, Color color,
                            Shading shading) {
  if (color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
  QuadDraw quad = QuadDraw::Rect(rect, color, texture);
  quad.uv = uv;
  quad.shading = shading;
  device_.DrawQuad(quad);
}

void UiPainter::NineSlice(const Texture* texture, const RectF& uvOuter, const SpriteBorder& uvBorder,
                          const RectF& rect, const SpriteBorder& border, Color color, Shading shading,
                          bool opaque) {
  if (color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
  // Borders larger than the rect shrink in proportion so opposite corners meet.
  float sx = 1;
  float sy = 1;
  if (border.left + border.right > rect.width) sx = rect.width / (border.left + border.right);
  if (border.top + border.bottom > rect.height) sy = rect.height / (border.top + border.bottom);
  const float xs[4] = {rect.x, rect.x + border.left * sx, rect.Right() - border.right * sx, rect.Right()};
  const float ys[4] = {rect.y, rect.y + border.top * sy, rect.Bottom() - border.bottom * sy, rect.Bottom()};
  const float us[4] = {uvOuter.x, uvOuter.x + uvBorder.left, uvOuter.Right() - uvBorder.right, uvOuter.Right()};
  const float vs[4] = {uvOuter.y, uvOuter.y + uvBorder.top, uvOuter.Bottom() - uvBorder.bottom, uvOuter.Bottom()};
  // One mesh of nine quads. The software renderer rounds axis-aligned quads to whole pixels, which can leave a
  // one-pixel crack where two slices meet inside a pixel; so every slice after the first of its row or column
  // reaches a little back under its neighbour (invisible when opaque).
  constexpr float kOverlap = 2;
  const Rgba8 rgba = color.ToRgba8();
  const float grow = opaque ? kOverlap : 0;
  // Slices are cut to the clip here rather than by the device: the software renderer clips a stretched quad by
  // shrinking its source in proportion, and a slice stretched from a sliver of a texel (the edges of a flat
  // rounded shape) shrinks to nothing once less than half of it is inside the clip.
  const std::optional<RectF> clip = CurrentClip();
  mesh_.Clear();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
      float x0 = col > 0 ? std::max(rect.x, xs[col] - grow) : xs[col];
      float x1 = xs[col + 1];
      float y0 = row > 0 ? std::max(rect.y, ys[row] - grow) : ys[row];
      float y1 = ys[row + 1];
      float u0 = us[col], u1 = us[col + 1], v0 = vs[row], v1 = vs[row + 1];
      if (clip) {
        const auto cut = [](float& lo, float& hi, float& tlo, float& thi, float min, float max) {
          const float a = std::max(lo, min), b = std::min(hi, max);
          if (b <= a) return false;
          const float t0 = tlo + (thi - tlo) * (a - lo) / (hi - lo);
          const float t1 = tlo + (thi - tlo) * (b - lo) / (hi - lo);
          lo = a;
          hi = b;
          tlo = t0;
          thi = t1;
          return true;
        };
        if (!cut(x0, x1, u0, u1, clip->x, clip->Right()) || !cut(y0, y1, v0, v1, clip->y, clip->Bottom())) continue;
      }
      const int base = static_cast<int>(mesh_.vertices.size());
      mesh_.vertices.push_back({{x0, y0}, rgba, {u0, v0}});
      mesh_.vertices.push_back({{x1, y0}, rgba, {u1, v0}});
      mesh_.vertices.push_back({{x1, y1}, rgba, {u1, v1}});
      mesh_.vertices.push_back({{x0, y1}, rgba, {u0, v1}});
      for (const int i : {0, 1, 2, 0, 2, 3}) mesh_.indices.push_back(base + i);
    }
  }
  device_.DrawTriangles(texture, mesh_.vertices, mesh_.indices, shading);
}

void UiPainter::FillRoundedRect(const RectF& rect, float radius, Color color, Shading shading) {
  radius = std::min({radius, rect.width / 2, rect.height / 2});
  if (radius < 0.5f) {
    FillRect(rect, color, shading);
    return;
  }
  if (color.a <= 0) return;
  // The disc's quadrants make the corners; a sliver of its middle column or row makes the edges.
  constexpr float kMid = 0.4999f;
  const bool tinted = !CurrentClip();
  NineSlice(TintedDisc(false, tinted ? color.ToRgba8() : kWhite), {0, 0, 1, 1}, {kMid, kMid, kMid, kMid}, rect,
            {radius, radius, radius, radius}, tinted ? Color::White() : color, shading, color.a >= 1);
}

void UiPainter::FillSoftRect(const RectF& rect, float radius, float blur, Color color) {
  if (color.a <= 0) return;
  const float edge = std::max(1.f, radius + blur);
  const RectF outer{rect.x - blur, rect.y - blur, rect.width + 2 * blur, rect.height + 2 * blur};
  constexpr float kMid = 0.4999f;
  const bool tinted = !CurrentClip();
  NineSlice(TintedDisc(true, tinted ? color.ToRgba8() : kWhite), {0, 0, 1, 1}, {kMid, kMid, kMid, kMid}, outer,
            {edge, edge, edge, edge}, tinted ? Color::White() : color, Shading::Normal, color.a >= 1);
}

void UiPainter::DrawSprite(const Sprite& sprite, const RectF& rect, Color color, Shading shading) {
  if (!sprite.texture) return;
  const RectF px = sprite.PixelRect();
  const float tw = static_cast<float>(sprite.texture->Width());
  const float th = static_cast<float>(sprite.texture->Height());
  if (tw <= 0 || th <= 0) return;
  const RectF uv{px.x / tw, px.y / th, px.width / tw, px.height / th};
  if (sprite.border.IsZero()) {
    DrawTexture(sprite.texture.get(), uv, rect, color, shading);
    return;
  }
  const SpriteBorder& b = sprite.border;
  NineSlice(sprite.texture.get(), uv, {b.left / tw, b.top / th, b.right / tw, b.bottom / th}, rect, b, color, shading,
            color.a >= 1);
}

void UiPainter::DrawFilled(const Sprite* sprite, const RectF& rect, float radius, FillMethod method, float amount,
                           Color color, Shading shading) {
  amount = std::clamp(amount, 0.f, 1.f);
  if (amount <= 0 || color.a <= 0) return;
  if (method == FillMethod::Radial360) {
    // A fan from the centre, clockwise from twelve o'clock; the texture (or a flat colour) maps across the rect.
    const Vec2 c{rect.x + rect.width / 2, rect.y + rect.height / 2};
    const int steps = std::max(2, static_cast<int>(std::ceil(amount * 64)));
    const Rgba8 rgba = color.ToRgba8();
    const Texture* texture = sprite && sprite->texture ? sprite->texture.get() : Disc();
    mesh_.Clear();
    auto vertex = [&](Vec2 p) {
      mesh_.vertices.push_back({p, rgba, {(p.x - rect.x) / rect.width, (p.y - rect.y) / rect.height}});
    };
    vertex(c);
    for (int i = 0; i <= steps; ++i) {
      const float angle = amount * 2 * std::numbers::pi_v<float> * static_cast<float>(i) / steps;
      // Project the direction onto the rect's border so the fill reaches the corners of a square sprite.
      const float dx = std::sin(angle);
      const float dy = -std::cos(angle);
      const float k = 1.f / std::max(std::fabs(dx), std::fabs(dy));
      vertex({c.x + dx * k * rect.width / 2, c.y + dy * k * rect.height / 2});
      if (i > 0) {
        mesh_.indices.push_back(0);
        mesh_.indices.push_back(i);
        mesh_.indices.push_back(i + 1);
      }
    }
    device_.DrawTriangles(texture, mesh_.vertices, mesh_.indices, shading);
    return;
  }
  // Linear fills clip the shape, so a rounded bar's far end stays round when full.
  RectF clip = rect;
  if (method == FillMethod::Horizontal) clip.width = rect.width * amount;
  else {
    clip.height = rect.height * amount;
    clip.y = rect.Bottom() - clip.height;
  }
  PushClip(clip);
  if (sprite && sprite->texture) DrawSprite(*sprite, rect, color, shading);
  else FillRoundedRect(rect, radius, color, shading);
  PopClip();
}

void UiPainter::DrawText(const TextLayout& layout, Vec2 origin, FontWeight weight, Color color, bool tagColors) {
  if (color.a <= 0) return;
  FontGlyphMetrics& metrics = Metrics(weight);
  for (const LaidGlyph& g : layout.Glyphs()) {
    if (g.cp == 0 || g.cp == ' ' || TextLayout::IsInvisible(g.cp)) continue;
    Font& font = metrics.FontFor(g.size);
    Color c = color;
    if (g.hasColor && tagColors) {
      c = Color::FromHex(g.color);
      c.a *= color.a;
    }
    font.DrawGlyph(device_, font.GetGlyph(g.cp), {origin.x + g.x, origin.y + g.baseline}, c);
  }
}

void UiPainter::PushClip(const RectF& rect) {
  RectF clip = rect;
  if (!clips_.empty()) clip = Intersect(clips_.back(), rect);
  clips_.push_back(clip);
  device_.SetClipRect(clip);
}

void UiPainter::PopClip() {
  if (clips_.empty()) return;
  clips_.pop_back();
  device_.SetClipRect(CurrentClip());
}

} // namespace qb::ui
