// A texture of the SDL render device, with the grey variant the device makes from it on demand (no CPU copy of the
// pixels is kept). After the device is gone the SDL texture has been freed with the renderer and is not touched.
#pragma once

#include "engine/render/Texture.h"

#include <SDL.h>

#include <memory>

namespace qb {

class SdlTexture final : public Texture {
public:
  SdlTexture(SDL_Texture* texture, int width, int height, bool renderTarget, std::weak_ptr<bool> deviceAlive);
  ~SdlTexture() override;
  SdlTexture(const SdlTexture&) = delete;
  SdlTexture& operator=(const SdlTexture&) = delete;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool IsRenderTarget() const override { return renderTarget_; }

  SDL_Texture* Handle() const { return texture_; }
  SDL_Texture* grey = nullptr;
  bool greyStale = true;

private:
  SDL_Texture* texture_;
  int width_;
  int height_;
  bool renderTarget_;
  std::weak_ptr<bool> deviceAlive_;
};

} // namespace qb
