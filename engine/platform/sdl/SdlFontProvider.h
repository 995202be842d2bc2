// Fonts of the SDL layer: Noto Sans CJK SC (regular and bold) at any pixel size. One SDL_ttf face a file serves
// every size of it, and the glyphs of all fonts share one glyph atlas on the render device. Keeps SDL_ttf
// initialised for its lifetime.
#pragma once

#include "engine/platform/sdl/FontLocator.h"
#include "engine/platform/sdl/SdlGlyphRasterizer.h"
#include "engine/render/FontProvider.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/RenderDevice.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qb {

class SdlFontProvider final : public FontProvider {
public:
  // nullptr (with a logged error naming the missing package) when the fonts cannot be found or opened.
  static std::unique_ptr<SdlFontProvider> Open(RenderDevice& device);
  ~SdlFontProvider() override;

  Font& GetFont(FontWeight weight, int pixelSize) override;

private:
  SdlFontProvider(RenderDevice& device, FontFiles files);
  // The face of a file, opened on first use; nullptr (logged) when it cannot be.
  std::shared_ptr<SdlFontFace> Face(const std::string& path);

  FontFiles files_;
  GlyphAtlas atlas_;
  std::map<std::string, std::shared_ptr<SdlFontFace>> faces_;
  std::map<std::pair<FontWeight, int>, std::unique_ptr<Font>> fonts_;
};

} // namespace qb
