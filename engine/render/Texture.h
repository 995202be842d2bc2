// A picture on the render device: made from pixels, or a render target that drawing can go into. Textures are
// shared (sprites, raw images and pools hold them); one outliving its device becomes inert and draws nothing.
#pragma once

#include <memory>

namespace qb {

class Texture {
public:
  virtual ~Texture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool IsRenderTarget() const = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

} // namespace qb
