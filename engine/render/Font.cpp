// Glyph atlas and text drawing of a font.
#include "engine/render/Font.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace qb {

// Turns UTF-8 text into textured quads, with GetGlyph as the one path from a code point to its
// cached picture and advance. Measuring and drawing both go through it, so even measuring a string
// can rasterise and upload glyphs. The metrics are read through the member because the parameter
// has been moved from by then, which relies on rasterizer_ being declared before metrics_.
Font::Font(std::unique_ptr<GlyphRasterizer> rasterizer, GlyphAtlas& atlas)
    : rasterizer_(std::move(rasterizer)), atlas_(atlas), metrics_(rasterizer_->Metrics()) {}

const Glyph& Font::GetGlyph(char32_t codepoint) {
  if (auto found = glyphs_.find(codepoint); found != glyphs_.end()) return found->second;
  Glyph glyph;
  std::optional<GlyphBitmap> bitmap = rasterizer_->Rasterize(codepoint);
  if (!bitmap) {
    log::Warning("font {}px: cannot rasterise U+{:04X}", metrics_.pixelSize, static_cast<std::uint32_t>(codepoint));
  } else {
    // Set before the atlas is tried, so a blank glyph or one without atlas room still moves the
    // pen.
    glyph.advance = bitmap->advance;
    if (bitmap->width > 0 && bitmap->height > 0) {
      if (std::optional<GlyphAtlas::Region> region = atlas_.Add(bitmap->width, bitmap->height, bitmap->coverage)) {
        glyph.texture = region->texture;
        glyph.uv = region->uv;
        // bearingY counts upwards while y runs down: a bearingY of 12 puts the quad's top at -12.
        glyph.quad = {static_cast<float>(bitmap->bearingX), static_cast<float>(-bitmap->bearingY),
                      static_cast<float>(bitmap->width), static_cast<float>(bitmap->height)};
      } else {
        log::Warning("font {}px: no atlas room for U+{:04X} ({}x{})", metrics_.pixelSize,
                     static_cast<std::uint32_t>(codepoint), bitmap->width, bitmap->height);
      }
    }
  }
  // Failures are stored too, so they are neither retried nor logged again. References to map
  // elements survive rehashing, so a returned glyph stays valid as others are added.
  return glyphs_.emplace(codepoint, glyph).first->second;
}

float Font::MeasureWidth(std::string_view utf8) {
  float width = 0;
  for (std::size_t i = 0; i < utf8.size();) width += Advance(utf8::DecodeNext(utf8, i));
  return width;
}

void Font::DrawGlyph(RenderDevice& device, const Glyph& glyph, Vec2 pen, Color color, float scale) const {
  if (glyph.texture == nullptr) return;
  QuadDraw quad = QuadDraw::Rect({pen.x + glyph.quad.x * scale, pen.y + glyph.quad.y * scale,
                                  glyph.quad.width * scale, glyph.quad.height * scale},
                                 color, glyph.texture);
  quad.uv = glyph.uv;
  device.DrawQuad(quad);
}

Vec2 Font::DrawString(RenderDevice& device, std::string_view utf8, Vec2 pen, Color color, float scale) {
  for (std::size_t i = 0; i < utf8.size();) {
    const Glyph& glyph = GetGlyph(utf8::DecodeNext(utf8, i));
    DrawGlyph(device, glyph, pen, color, scale);
    pen.x += glyph.advance * scale;
  }
  return pen;
}

} // namespace qb
