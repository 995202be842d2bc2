// Fonts of the SDL layer: Noto Sans CJK SC (regular and bold) at any pixel size, glyphs cached in atlas textures of
// the render device. Keeps SDL_ttf initialised for its lifetime.
#pragma once

#include "engine/platform/sdl/FontLocator.h"
#include "engine/render/FontProvider.h"
#include "engine/render/RenderDevice.h"

#include <map>
#include <memory>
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

  RenderDevice& device_;
  FontFiles files_;
  std::map<std::pair<FontWeight, int>, std::unique_ptr<Font>> fonts_;
};

} // namespace qb
