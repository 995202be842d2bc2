// A glyph rasteriser over an SDL_ttf face (anti-aliased, light hinting).
#pragma once

#include "engine/render/GlyphRasterizer.h"

#include <SDL_ttf.h>

#include <memory>
#include <string>

namespace qb {

class SdlGlyphRasterizer final : public GlyphRasterizer {
public:
  // nullptr (logged) when the face cannot be opened. SDL_ttf must be initialised.
  static std::unique_ptr<SdlGlyphRasterizer> Open(const std::string& path, int faceIndex, int pixelSize);
  ~SdlGlyphRasterizer() override;

  FontMetrics Metrics() const override { return metrics_; }
  bool HasGlyph(char32_t codepoint) const override;
  std::optional<GlyphBitmap> Rasterize(char32_t codepoint) override;

private:
  explicit SdlGlyphRasterizer(TTF_Font* font, int pixelSize);
  TTF_Font* font_;
  FontMetrics metrics_;
};

} // namespace qb
