// A texture of the SDL render device. Pixel textures keep a CPU copy of their pixels, from which the grey variant
// is made on demand. After the device is gone the SDL texture has been freed with the renderer and is not touched.
#pragma once

#include "engine/render/Image.h"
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
  // The CPU copy of a pixel texture (empty for render targets).
  Image& Pixels() { return pixels_; }
  SDL_Texture* grey = nullptr;
  bool greyStale = true;

private:
  SDL_Texture* texture_;
  int width_;
  int height_;
  bool renderTarget_;
  std::weak_ptr<bool> deviceAlive_;
  Image pixels_;
};

} // namespace qb
