// SDL render device texture.
#include "engine/platform/sdl/SdlTexture.h"

namespace qb {

SdlTexture::SdlTexture(SDL_Texture* texture, int width, int height, bool renderTarget, std::weak_ptr<bool> deviceAlive)
    : texture_(texture), width_(width), height_(height), renderTarget_(renderTarget),
      deviceAlive_(std::move(deviceAlive)) {}

SdlTexture::~SdlTexture() {
  if (deviceAlive_.expired()) return; // freed with the renderer
  if (grey != nullptr) SDL_DestroyTexture(grey);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
}

} // namespace qb
