// SDL_ttf glyph rasteriser.
#include "engine/platform/sdl/SdlGlyphRasterizer.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace qb {

std::unique_ptr<SdlGlyphRasterizer> SdlGlyphRasterizer::Open(const std::string& path, int faceIndex, int pixelSize) {
  TTF_Font* font = TTF_OpenFontIndex(path.c_str(), pixelSize, faceIndex);
  if (font == nullptr) {
    log::Error("cannot open font {} (face {}) at {}px: {}", path, faceIndex, pixelSize, TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  return std::unique_ptr<SdlGlyphRasterizer>(new SdlGlyphRasterizer(font, pixelSize));
}

SdlGlyphRasterizer::SdlGlyphRasterizer(TTF_Font* font, int pixelSize) : font_(font) {
  metrics_.pixelSize = pixelSize;
  metrics_.ascent = static_cast<float>(TTF_FontAscent(font));
  metrics_.descent = static_cast<float>(-TTF_FontDescent(font));
  metrics_.lineHeight = static_cast<float>(TTF_FontLineSkip(font));
}

SdlGlyphRasterizer::~SdlGlyphRasterizer() {
  if (TTF_WasInit()) TTF_CloseFont(font_);
}

bool SdlGlyphRasterizer::HasGlyph(char32_t codepoint) const {
  return TTF_GlyphIsProvided32(font_, static_cast<Uint32>(codepoint)) != 0;
}

std::optional<GlyphBitmap> SdlGlyphRasterizer::Rasterize(char32_t codepoint) {
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font_, static_cast<Uint32>(codepoint), &minX, &maxX, &minY, &maxY, &advance) != 0)
    return std::nullopt;
  GlyphBitmap bitmap;
  bitmap.advance = static_cast<float>(advance);
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font_, static_cast<Uint32>(codepoint), SDL_Color{255, 255, 255, 255});
  if (rendered == nullptr) return bitmap; // blank glyph (a space): nothing to draw
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (surface == nullptr) return std::nullopt;
  // The surface spans the font's whole line with the baseline at the ascent; keep only the inked box.
  const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
  int left = surface->w, right = -1, top = surface->h, bottom = -1;
  for (int y = 0; y < surface->h; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right >= left) {
    bitmap.width = right - left + 1;
    bitmap.height = bottom - top + 1;
    bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
      const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(top + y) * surface->pitch;
      for (int x = 0; x < bitmap.width; ++x)
        bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x] = row[(left + x) * 4 + 3];
    }
    // A glyph reaching left of the pen is shifted right inside the surface by SDL_ttf.
    bitmap.bearingX = left + std::min(minX, 0);
    bitmap.bearingY = TTF_FontAscent(font_) - top;
  }
  SDL_FreeSurface(surface);
  return bitmap;
}

} // namespace qb
