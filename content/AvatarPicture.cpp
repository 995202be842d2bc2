#include "content/AvatarPicture.h"

#include "engine/render/RenderDevice.h"

namespace qb {

const Image& AvatarPicture::Pixels() const {
  if (!pixels_) pixels_ = draw_ ? draw_() : Image();
  return *pixels_;
}

Sprite AvatarPicture::GetSprite(RenderDevice& device) const {
  if (textureDevice_ != &device) {
    texture_ = Pixels().Empty() ? nullptr : device.CreateTexture(Pixels());
    textureDevice_ = &device;
  }
  return Sprite{texture_, {}, {}};
}

} // namespace qb
