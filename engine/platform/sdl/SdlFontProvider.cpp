// Noto Sans CJK fonts through SDL_ttf.
#include "engine/platform/sdl/SdlFontProvider.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <stdexcept>

namespace qb {

// Supplies fonts by weight and size, building each on first request and keeping it. Open locates
// the files, starts SDL_ttf and then creates the provider, whose destructor balances TTF_Init even
// when the regular face fails to load. GetFont clamps the size, gets the shared face of the file
// through Face and wraps a rasteriser for it in a Font on the common atlas.
std::unique_ptr<SdlFontProvider> SdlFontProvider::Open(RenderDevice& device) {
  std::optional<FontFiles> files = FontLocator::Locate();
  if (!files) return nullptr;
  if (TTF_Init() != 0) {
    log::Error("SDL_ttf: {}", TTF_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlFontProvider> provider(new SdlFontProvider(device, *files));
  // Open the regular face now, so a broken file is reported here rather than at the first text.
  if (!provider->Face(files->regular)) return nullptr;
  return provider;
}

SdlFontProvider::SdlFontProvider(RenderDevice& device, FontFiles files) : files_(std::move(files)), atlas_(device) {}

SdlFontProvider::~SdlFontProvider() {
  // Fonts hold rasterisers that share the faces, so both maps are emptied before TTF_Quit.
  fonts_.clear();
  faces_.clear();
  TTF_Quit();
}

std::shared_ptr<SdlFontFace> SdlFontProvider::Face(const std::string& path) {
  auto& slot = faces_[path];
  if (!slot) slot = SdlFontFace::Open(path, FontLocator::kSimplifiedChineseFace);
  return slot;
}

Font& SdlFontProvider::GetFont(FontWeight weight, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  auto& slot = fonts_[{weight, pixelSize}];
  if (!slot) {
    const std::string& path = weight == FontWeight::Bold ? files_.bold : files_.regular;
    auto rasterizer = SdlGlyphRasterizer::Open(Face(path), pixelSize);
    if (!rasterizer && weight == FontWeight::Bold) rasterizer = SdlGlyphRasterizer::Open(Face(files_.regular), pixelSize);
    // The slot stays empty on a throw, so a later call tries again.
    if (!rasterizer) throw std::runtime_error("cannot open the interface font " + path);
    slot = std::make_unique<Font>(std::move(rasterizer), atlas_);
  }
  return *slot;
}

} // namespace qb
