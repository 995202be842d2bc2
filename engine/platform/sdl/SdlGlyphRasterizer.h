// Glyph rasterisers over SDL_ttf faces (anti-aliased, light hinting). One face of a font file serves every pixel
// size of it: the file's tables are loaded once, and each rasteriser sets the face to its own size before it
// measures or renders (SDL_ttf keeps one size a face).
#pragma once

#include "engine/render/GlyphRasterizer.h"

#include <SDL_ttf.h>

#include <memory>
#include <string>

namespace qb {

class SdlFontFace {
public:
  // nullptr (logged) when the face cannot be opened. SDL_ttf must be initialised.
  static std::shared_ptr<SdlFontFace> Open(const std::string& path, int faceIndex);
  ~SdlFontFace();
  SdlFontFace(const SdlFontFace&) = delete;
  SdlFontFace& operator=(const SdlFontFace&) = delete;

  // The face set to `pixelSize`; nullptr (logged) when it cannot be.
  TTF_Font* At(int pixelSize);
  bool HasGlyph(char32_t codepoint) const;

private:
  SdlFontFace(TTF_Font* font, std::string path, int pixelSize);
  TTF_Font* font_;
  std::string path_;
  int pixelSize_;
};

class SdlGlyphRasterizer final : public GlyphRasterizer {
public:
  // nullptr (logged) when the face cannot take that size.
  static std::unique_ptr<SdlGlyphRasterizer> Open(std::shared_ptr<SdlFontFace> face, int pixelSize);

  FontMetrics Metrics() const override { return metrics_; }
  bool HasGlyph(char32_t codepoint) const override;
  std::optional<GlyphBitmap> Rasterize(char32_t codepoint) override;

private:
  SdlGlyphRasterizer(std::shared_ptr<SdlFontFace> face, const FontMetrics& metrics);
  std::shared_ptr<SdlFontFace> face_;
  FontMetrics metrics_;
};

} // namespace qb
