// Draws the user interface's pieces through the render device: flat and rounded rectangles (from a generated,
// anti-aliased disc texture, no art files), soft shadows, sprites with nine-slice borders, partial fills, laid-out
// text, and a clip stack for scroll views. One painter per device; main thread only.
#pragma once

#include "engine/render/Color.h"
#include "engine/render/Mesh.h"
#include "engine/render/RectF.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Rgba8.h"
#include "engine/render/Shading.h"
#include "engine/render/Sprite.h"
#include "engine/ui/FontGlyphMetrics.h"
#include "engine/ui/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb::ui {

enum class FillMethod : std::uint8_t { Horizontal, Vertical, Radial360 };

class UiPainter {
public:
  UiPainter(RenderDevice& device, FontProvider& fonts);

  RenderDevice& Device() { return device_; }
  FontGlyphMetrics& Metrics(FontWeight weight) { return weight == FontWeight::Bold ? bold_ : regular_; }

  void FillRect(const RectF& rect, Color color, Shading shading = Shading::Normal);
  void FillRoundedRect(const RectF& rect, float radius, Color color, Shading shading = Shading::Normal);
  // A shadow-like blurred rounded rectangle: fully coloured inside, fading out over `blur` around the rect.
  void FillSoftRect(const RectF& rect, float radius, float blur, Color color);
  // A sprite stretched over the rect; with borders, nine-sliced so the borders keep their size.
  void DrawSprite(const Sprite& sprite, const RectF& rect, Color color, Shading shading = Shading::Normal);
  void DrawTexture(const Texture* texture, const RectF& uv, const RectF& rect, Color color,
                   Shading shading = Shading::Normal);
  // Draws the part `amount` (0 ... 1) of a sprite (or a flat, optionally rounded, shape without one): from the left,
  // from the bottom, or clockwise from the top.
  void DrawFilled(const Sprite* sprite, const RectF& rect, float radius, FillMethod method, float amount, Color color,
                  Shading shading = Shading::Normal);
  // Draws laid-out text whose box has its top-left corner at `origin`; `tagColors` off draws every glyph in
  // `color` (a text shadow).
  void DrawText(const TextLayout& layout, Vec2 origin, FontWeight weight, Color color, bool tagColors = true);

  // Intersects the clip with `rect` until the matching PopClip.
  void PushClip(const RectF& rect);
  void PopClip();
  std::optional<RectF> CurrentClip() const { return clips_.empty() ? std::nullopt : std::optional(clips_.back()); }

  // Tinted discs kept at most: a screen holds a few shape colours; a fade makes new ones every frame.
  static constexpr std::size_t kTintedDiscs = 32;

private:
  // `opaque`: the slices may overlap a little (hides cracks between them; only invisible when nothing shows
  // through).
  void NineSlice(const Texture* texture, const RectF& uvOuter, const SpriteBorder& uvBorder, const RectF& rect,
                 const SpriteBorder& border, Color color, Shading shading, bool opaque);
  const Texture* Disc();
  // The disc (hard or soft) in `color`: shapes are drawn from these in white, because the software renderer blends
  // a colour-modulated texture several times slower than a plain one. The least recently used one goes first.
  const Texture* TintedDisc(bool soft, Rgba8 color);

  struct TintedDiscEntry {
    bool soft = false;
    Rgba8 color;
    TexturePtr texture;
    std::uint64_t lastUse = 0;
  };

  RenderDevice& device_;
  FontGlyphMetrics regular_;
  FontGlyphMetrics bold_;
  TexturePtr disc_;
  std::vector<TintedDiscEntry> tintedDiscs_;
  std::uint64_t tintedUses_ = 0;
  std::vector<RectF> clips_;
  Mesh mesh_;
};

} // namespace qb::ui
