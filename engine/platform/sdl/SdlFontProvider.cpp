// Noto Sans CJK fonts through SDL_ttf.
#include "engine/platform/sdl/SdlFontProvider.h"

#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlGlyphRasterizer.h"

#include <algorithm>
#include <stdexcept>

namespace qb {

std::unique_ptr<SdlFontProvider> SdlFontProvider::Open(RenderDevice& device) {
  std::optional<FontFiles> files = FontLocator::Locate();
  if (!files) return nullptr;
  if (TTF_Init() != 0) {
    log::Error("SDL_ttf: {}", TTF_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlFontProvider> provider(new SdlFontProvider(device, *files));
  // Open one face now, so a broken file is reported here rather than at the first text.
  if (!SdlGlyphRasterizer::Open(files->regular, FontLocator::kSimplifiedChineseFace, 16)) return nullptr;
  return provider;
}

SdlFontProvider::SdlFontProvider(RenderDevice& device, FontFiles files) : device_(device), files_(std::move(files)) {}

SdlFontProvider::~SdlFontProvider() {
  fonts_.clear();
  TTF_Quit();
}

Font& SdlFontProvider::GetFont(FontWeight weight, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  auto& slot = fonts_[{weight, pixelSize}];
  if (!slot) {
    const std::string& path = weight == FontWeight::Bold ? files_.bold : files_.regular;
    auto rasterizer = SdlGlyphRasterizer::Open(path, FontLocator::kSimplifiedChineseFace, pixelSize);
    if (!rasterizer && weight == FontWeight::Bold)
      rasterizer = SdlGlyphRasterizer::Open(files_.regular, FontLocator::kSimplifiedChineseFace, pixelSize);
    if (!rasterizer) throw std::runtime_error("cannot open the interface font " + path);
    slot = std::make_unique<Font>(device_, std::move(rasterizer));
  }
  return *slot;
}

} // namespace qb
