// Glyph atlas and text drawing of a font.
#include "engine/render/Font.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

#include <algorithm>

namespace qb {

namespace {

constexpr int kPadding = 1;

// Pages hold a few hundred glyphs of their font's size: small sizes do not take a large texture each, and a glyph of
// the largest size (512 px) still fits.
int PageSizeFor(int pixelSize) {
  int size = 256;
  while (size < pixelSize * 12 && size < 2048) size *= 2;
  return size;
}

} // namespace

Font::Font(RenderDevice& device, std::unique_ptr<GlyphRasterizer> rasterizer)
    : device_(device), rasterizer_(std::move(rasterizer)), metrics_(rasterizer_->Metrics()),
      pageSize_(PageSizeFor(metrics_.pixelSize)) {}

bool Font::Place(int width, int height, Page*& page, int& x, int& y) {
  if (width + kPadding > pageSize_ || height + kPadding > pageSize_) return false;
  if (!pages_.empty()) {
    Page& last = pages_.back();
    if (last.cursorX + width + kPadding > pageSize_) {
      last.shelfY += last.shelfHeight + kPadding;
      last.shelfHeight = 0;
      last.cursorX = 0;
    }
    if (last.shelfY + height + kPadding <= pageSize_) {
      page = &last;
      x = last.cursorX;
      y = last.shelfY;
      last.cursorX += width + kPadding;
      last.shelfHeight = std::max(last.shelfHeight, height);
      return true;
    }
  }
  // A new page: transparent white, so glyph quads take their colour from the vertex colour.
  Image blank(pageSize_, pageSize_, Rgba8{255, 255, 255, 0});
  TexturePtr texture = device_.CreateTexture(blank, TextureFilter::Linear);
  if (!texture) return false;
  pages_.push_back(Page{std::move(texture), 0, height, width + kPadding});
  page = &pages_.back();
  x = 0;
  y = 0;
  return true;
}

const Glyph& Font::GetGlyph(char32_t codepoint) {
  if (auto found = glyphs_.find(codepoint); found != glyphs_.end()) return found->second;
  Glyph glyph;
  std::optional<GlyphBitmap> bitmap = rasterizer_->Rasterize(codepoint);
  if (!bitmap) {
    log::Warning("font {}px: cannot rasterise U+{:04X}", metrics_.pixelSize, static_cast<std::uint32_t>(codepoint));
  } else {
    glyph.advance = bitmap->advance;
    Page* page = nullptr;
    int x = 0;
    int y = 0;
    if (bitmap->width > 0 && bitmap->height > 0 &&
        bitmap->coverage.size() >= static_cast<std::size_t>(bitmap->width) * bitmap->height &&
        Place(bitmap->width, bitmap->height, page, x, y)) {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(bitmap->width) * bitmap->height * 4, 255);
      for (std::size_t i = 0; i < static_cast<std::size_t>(bitmap->width) * bitmap->height; ++i)
        rgba[i * 4 + 3] = bitmap->coverage[i];
      device_.UpdateTexture(*page->texture, x, y, bitmap->width, bitmap->height, rgba.data(), bitmap->width * 4);
      glyph.texture = page->texture.get();
      glyph.uv = {static_cast<float>(x) / pageSize_, static_cast<float>(y) / pageSize_,
                  static_cast<float>(bitmap->width) / pageSize_, static_cast<float>(bitmap->height) / pageSize_};
      glyph.quad = {static_cast<float>(bitmap->bearingX), static_cast<float>(-bitmap->bearingY),
                    static_cast<float>(bitmap->width), static_cast<float>(bitmap->height)};
    } else if (bitmap->width > 0 && bitmap->height > 0) {
      log::Warning("font {}px: no atlas room for U+{:04X} ({}x{})", metrics_.pixelSize,
                   static_cast<std::uint32_t>(codepoint), bitmap->width, bitmap->height);
    }
  }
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
