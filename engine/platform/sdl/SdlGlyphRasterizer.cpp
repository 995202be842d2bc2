// SDL_ttf glyph rasteriser.
#include "engine/platform/sdl/SdlGlyphRasterizer.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace qb {

namespace {

// The pixel size the faces are opened at; any other is set on first use.
constexpr int kOpenSize = 16;

} // namespace

// The face starts at kOpenSize, and pixelSize_ records that, so At changes the size only when
// another one is asked for.
std::shared_ptr<SdlFontFace> SdlFontFace::Open(const std::string& path, int faceIndex) {
  TTF_Font* font = TTF_OpenFontIndex(path.c_str(), kOpenSize, faceIndex);
  if (font == nullptr) {
    log::Error("cannot open font {} (face {}): {}", path, faceIndex, TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  return std::shared_ptr<SdlFontFace>(new SdlFontFace(font, path, kOpenSize));
}

SdlFontFace::SdlFontFace(TTF_Font* font, std::string path, int pixelSize)
    : font_(font), path_(std::move(path)), pixelSize_(pixelSize) {}

SdlFontFace::~SdlFontFace() {
  // TTF_CloseFont must not run after TTF_Quit, and a shared face may outlive the provider that
  // opened it.
  if (TTF_WasInit()) TTF_CloseFont(font_);
}

// Changes the size of the one shared TTF_Font, so the returned pointer is good for this size only
// until the next At call with another. On failure pixelSize_ keeps its old value.
TTF_Font* SdlFontFace::At(int pixelSize) {
  if (pixelSize != pixelSize_) {
    if (TTF_SetFontSize(font_, pixelSize) != 0) {
      log::Error("font {}: cannot set {}px: {}", path_, pixelSize, TTF_GetError());
      return nullptr;
    }
    pixelSize_ = pixelSize;
  }
  return font_;
}

bool SdlFontFace::HasGlyph(char32_t codepoint) const {
  return TTF_GlyphIsProvided32(font_, static_cast<Uint32>(codepoint)) != 0;
}

std::unique_ptr<SdlGlyphRasterizer> SdlGlyphRasterizer::Open(std::shared_ptr<SdlFontFace> face, int pixelSize) {
  // A null face is accepted and gives nullptr, so callers can pass on the result of a failed open
  // directly.
  TTF_Font* font = face ? face->At(pixelSize) : nullptr;
  if (font == nullptr) return nullptr;
  FontMetrics metrics;
  metrics.pixelSize = pixelSize;
  metrics.ascent = static_cast<float>(TTF_FontAscent(font));
  // SDL_ttf reports the descent as a negative number below the baseline; it is stored positive, so
  // -4 becomes 4.
  metrics.descent = static_cast<float>(-TTF_FontDescent(font));
  metrics.lineHeight = static_cast<float>(TTF_FontLineSkip(font));
  return std::unique_ptr<SdlGlyphRasterizer>(new SdlGlyphRasterizer(std::move(face), metrics));
}

SdlGlyphRasterizer::SdlGlyphRasterizer(std::shared_ptr<SdlFontFace> face, const FontMetrics& metrics)
    : face_(std::move(face)), metrics_(metrics) {}

bool SdlGlyphRasterizer::HasGlyph(char32_t codepoint) const { return face_->HasGlyph(codepoint); }

std::optional<GlyphBitmap> SdlGlyphRasterizer::Rasterize(char32_t codepoint) {
  // Another rasteriser may have resized the shared face since the last call, so the size is set
  // again before measuring.
  TTF_Font* font = face_->At(metrics_.pixelSize);
  if (font == nullptr) return std::nullopt;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, static_cast<Uint32>(codepoint), &minX, &maxX, &minY, &maxY, &advance) != 0)
    return std::nullopt;
  GlyphBitmap bitmap;
  bitmap.advance = static_cast<float>(advance);
  SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(codepoint), SDL_Color{255, 255, 255, 255});
  if (rendered == nullptr) return bitmap; // blank glyph (a space): nothing to draw
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(rendered);
  if (surface == nullptr) return std::nullopt;
  // The surface spans the font's whole line with the baseline at the ascent; keep only the inked box.
  const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
  // The box starts inverted, so the first inked pixel sets all four edges and a surface without
  // ink leaves right below left.
  int left = surface->w, right = -1, top = surface->h, bottom = -1;
  for (int y = 0; y < surface->h; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      // RGBA32 is R, G, B, A in byte order, so offset 3 is alpha. The text is drawn in white, and
      // alpha alone carries the coverage.
      if (row[x * 4 + 3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right >= left) {
    // Both edges are inclusive: ink in columns 3 to 9 is 7 pixels wide. Coverage is packed without
    // row padding, unlike the surface, whose pitch may exceed its width.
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
    // Rows from the baseline up to the top of the ink: with an ascent of 14 and ink starting at
    // row 4 this is 10.
    bitmap.bearingY = TTF_FontAscent(font) - top;
  }
  SDL_FreeSurface(surface);
  return bitmap;
}

} // namespace qb
